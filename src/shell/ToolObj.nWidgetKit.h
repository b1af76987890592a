#pragma once
// The few widget builders every screen and panel shares, so that a button,
// a note or a status line looks and reads out the same everywhere.

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace TnWidgetKit {

// A push button found by tests through AName and by assistive technology
// through its caption; AHint, when given, becomes its tool tip.
QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AHint = {});

// A word-wrapped grey note explaining the control above it.
QLabel *Note(const QString &AText, QWidget *AParent);

// A word-wrapped status line, empty at first.
QLabel *StatusLine(QWidget *AParent, const char *AName, const QString &AText = {});

// Sets a status line's text; its accessible name follows, and assistive
// technology is told that the name changed so the new text is read out.
void SetStatus(QLabel *ALabel, const QString &AText);

// A progress bar from 0 to 100 named for tests and assistive technology.
QProgressBar *Progress(QWidget *AParent, const char *AName, const QString &AAccessibleName);

} // namespace TnWidgetKit
