#pragma once
// The few widget builders every screen and panel shares, so that a button,
// a note or a status line looks and reads out the same everywhere.

#include <QString>

class QAbstractButton;
class QBoxLayout;
class QKeySequence;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace TnWidgetKit {

// A push button found by tests through AName and by assistive technology
// through its caption; AHint, when given, becomes its tool tip.
QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AHint = {});

// Gives AButton a key that clicks it at once and repeats while held, working
// while the button is shown and enabled; its tool tip names the key. (A
// button's own shortcut shows the press for 100 ms before it clicks.)
void ClickOnKey(QAbstractButton *AButton, const QKeySequence &AKey);

// A word-wrapped grey note explaining the control above it.
QLabel *Note(const QString &AText, QWidget *AParent);

// A word-wrapped status line, empty at first.
QLabel *StatusLine(QWidget *AParent, const char *AName, const QString &AText = {});

// Sets a status line's text; its accessible name follows, and assistive
// technology is told that the name changed so the new text is read out.
void SetStatus(QLabel *ALabel, const QString &AText);

// A progress bar from 0 to 100 named for tests and assistive technology.
QProgressBar *Progress(QWidget *AParent, const char *AName, const QString &AAccessibleName);

// A named part of a form that tests and the form's own code show or hide as one.
QWidget *Section(QWidget *AParent, const char *AName);

// Layouts that fill their owner edge to edge: the margins come from the form
// around them. ASpacing -1 keeps the style's; a null owner makes a layout to nest.
QVBoxLayout *Column(QWidget *AOwner, int ASpacing = -1);
QHBoxLayout *Row(QWidget *AOwner, int ASpacing = -1);
// A column of a form laid out in columns side by side; AStretch is its share of the width.
QVBoxLayout *AddColumn(QBoxLayout *AColumns, int AStretch);

} // namespace TnWidgetKit
