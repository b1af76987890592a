#pragma once
// The dialog object through which every message, question and small input
// reaches the user. Used in a chained style:
//
//   if (Dlg.MsgCancelOK(QStringLiteral("New job|Enter job name")).InputEdit(name).Show()) ...
//
// A Msg call resets the dialog and builds a new content area; button and
// input calls add to it; Show opens it as a modal window over the main window
// and returns true for OK and Yes. Results stay readable until the next Msg.
//
// An answer provider, when installed, is asked instead of the user: the
// window is shown without a modal loop and the provider answers it (clicking
// buttons, typing, pressing keys). Tests and scripted runs use it so that no
// dialog ever waits for a person.

#include "ToolObj.nMessageSink.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;
class QColorDialog;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TnDlg;

enum class TnModalResult { None, OK, Cancel, Yes, No, Close };

enum class TnDlgPromptKind { Message, FileOpen, FileSave, DirSelect };

// What is put before the user; an answer provider reads and answers it.
struct TnDlgPrompt {
  TnDlgPromptKind Kind = TnDlgPromptKind::Message;
  QString Caption;
  QString Text;
  // Message: the dialog being shown and its open window.
  TnDlg *Dlg = nullptr;
  QDialog *Window = nullptr;
  // File and folder pickers: the preset path, filter and default extension;
  // the provider sets Accepted and ResultPath.
  QString InitialPath;
  QString Filter;
  QString DefaultExt;
  bool Accepted = false;
  QString ResultPath;
};

using TnDlgAnswerProvider = std::function<void(TnDlgPrompt &APrompt)>;

// A queue of answers for the next dialogs, in order, and a record of every
// prompt ("caption|text", line breaks as "<BR>"). A prompt that finds the queue empty is closed
// without confirmation and counted as unanswered.
class TnDlgAnswers {
public:
  using TAnswer = std::function<void(TnDlgPrompt &APrompt)>;

  TnDlgAnswers();
  void Push(TAnswer AAnswer);
  // Clicks the button with that result.
  void PushResult(TnModalResult AResult);
  // Types AText into the edit (or memo) and clicks the button.
  void PushInput(const QString &AText, TnModalResult AResult = TnModalResult::OK);
  // Answers a file or folder picker.
  void PushPath(const QString &APath);
  void PushPathCancel();

  TnDlgAnswerProvider Provider() const;
  QStringList Asked() const;
  int Pending() const;
  int Unanswered() const;

private:
  struct TState {
    std::deque<TAnswer> Queue;
    QStringList Asked;
    int Unanswered = 0;
  };
  std::shared_ptr<TState> FState;
};

// Results.
class TnDlgBase {
public:
  virtual ~TnDlgBase() = default;
  QString ResultStr;
  QStringList ResultStringList;

  // Installs or (with an empty function) removes the answer provider.
  void SetAnswerProvider(TnDlgAnswerProvider AProvider) { FAnswerProvider = std::move(AProvider); }
  const TnDlgAnswerProvider &AnswerProvider() const { return FAnswerProvider; }

protected:
  TnDlgAnswerProvider FAnswerProvider;
};

// The system's file-open, file-save and folder pickers.
class TnDlgIO : public TnDlgBase {
public:
  // AFilter: pairs of caption and pattern separated by "|".
  bool FileOpen(const QString &ATitle, const QString &AFilenameWithPath, const QString &AFilter,
                const QString &ADefaultExt);
  bool FileOpen(const QString &ATitle, const QString &AFilenameNoPath, const QString &AInitialDir,
                const QString &AFilter, const QString &ADefaultExt);
  bool FileSaveAs(const QString &ATitle, const QString &AFilename, const QString &AFilter, const QString &ADefaultExt);
  bool DirSelect(const QString &ATitle, const QString &ARoot, const QString &ACurrentDir, bool AAllowNewFolder);

  // "Caption|*.ext|Other|*.a;*.b" in the form the system's dialogs take.
  static QString FilterToNameFilters(const QString &AFilter);

  QWidget *MainForm = nullptr; // dialogs open over it

private:
  bool AskPath(TnDlgPromptKind AKind, const QString &ATitle, const QString &APath, const QString &AFilter,
               const QString &ADefaultExt, bool AAllowNewFolder);
};

// The colour input.
class TnDlgColor : public TnDlgIO {
public:
  QRgb ResultColor = 0;
  static const QList<QRgb> &PresetColors();
  // Hex digits of an edit: everything else removed, empty as 0, the low 32 bits.
  static QRgb ParseHexColor(const QString &AText);

protected:
  void SetResultColor(QRgb AValue);
  QLineEdit *FColorEdit = nullptr;
  QFrame *FColorBox = nullptr;
  QColorDialog *FColorPicker = nullptr;
  bool FColorUpdating = false;
};

// Settings that survive between dialogs and the dialog being built.
class TnDlgEx : public TnDlgColor {
public:
  QString ButtonOKText = QStringLiteral("OK");
  QString ButtonCancelText = QStringLiteral("Cancel");
  QString ButtonYesText = QStringLiteral("Yes");
  QString ButtonNoText = QStringLiteral("No");
  QString ButtonCloseText = QStringLiteral("Close");
  QRgb ButtonOKColor = 0xFF52B250u;
  QRgb ButtonYesColor = 0xFF52B250u;
  QRgb ButtonCancelColor = 0xFFCB525Du;
  QRgb ButtonNoColor = 0xFFCB525Du;
  QRgb ButtonCloseColor = 0xFF6485C3u;
  QString ButtonSelectAllText = QStringLiteral("All");
  QString ButtonSelectNoneText = QStringLiteral("None");
  QString ButtonSelectInverseText = QStringLiteral("Invert");
  QRgb ButtonSelectAllColor = 0xFF7B7B7Bu;
  QRgb ButtonSelectNoneColor = 0xFF7B7B7Bu;
  QRgb ButtonSelectInverseColor = 0xFF7B7B7Bu;
  QRgb ButtonTextColor = 0xFFFFFFFFu;
  QString ButtonStyleLookup;
  QString DefaultTitleText;

  static constexpr int kContentWidth = 480;
  static constexpr int kContentHeight = 200;
  static constexpr int kButtonBarHeight = 44;
  static constexpr int kButtonWidth = 120;
};

class TnDlg final : public TnDlgEx {
public:
  using TAllowClose = std::function<bool(TnDlg &ADlg)>;

  // AButtonTextsCommaDelimited: when not empty, items 1 to 5 replace the OK,
  // Cancel, Yes, No and Close texts.
  explicit TnDlg(QWidget *AMainForm = nullptr, const QString &AButtonTextsCommaDelimited = QString(),
                 const QString &AButtonStyleLookup = QString());
  ~TnDlg() override;
  TnDlg(const TnDlg &) = delete;
  TnDlg &operator=(const TnDlg &) = delete;

  // A second dialog object with the settings (and answer provider) of ADlg.
  static std::unique_ptr<TnDlg> CreateDlg(const TnDlg &ADlg);
  void AssignStyle(const TnDlg &ADlg);

  // --- text and standard button sets ---
  TnDlg &Msg(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgOK(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgCancelOK(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgOKCancel(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgYesNo(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgNoYes(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgClose(const QString &ATitle, const QString &AText = QString());
  TnDlg &MsgCancel(const QString &ATitle, const QString &AText = QString());

  // --- buttons: empty text = the setting, width -1 = 120, colour 0 = the setting ---
  TnDlg &ButtonOK(const QString &AText = QString(), int AWidth = -1, QRgb AColor = 0);
  TnDlg &ButtonCancel(const QString &AText = QString(), int AWidth = -1, QRgb AColor = 0);
  TnDlg &ButtonYes(const QString &AText = QString(), int AWidth = -1, QRgb AColor = 0);
  TnDlg &ButtonNo(const QString &AText = QString(), int AWidth = -1, QRgb AColor = 0);
  TnDlg &ButtonClose(const QString &AText = QString(), int AWidth = -1, QRgb AColor = 0);
  TnDlg &ButtonOKCancel();
  TnDlg &ButtonYesNo();

  // --- inputs (one per dialog) ---
  TnDlg &InputEdit(const QString &AValueStr);
  TnDlg &InputPassword(const QString &AValueStr);
  TnDlg &InputMemo(const QString &AValueStr);
  TnDlg &InputList(const QString &AValueCommaText, int AItemIndex = -1);
  TnDlg &CheckedItems(const QString &ACheckedItemsCommaText);
  TnDlg &ShowSearchBox(const QString &ATextPrompt = QString());
  TnDlg &InputColor(QRgb AValueColor, const QString &AHexColorText = QString(),
                    const QString &APresetColorText = QString());
  TnDlg &InfoText(const QString &AText);
  TnDlg &ReadOnlyText();
  // AEmbedControl fills the content while the dialog is open; afterwards it
  // returns to its previous parent, hidden.
  TnDlg &Embed(QWidget *AEmbedControl, int AMarginL = 0, int AMarginT = 0, int AMarginR = 0, int AMarginB = 0);

  // --- window ---
  TnDlg &SizeToMainForm(int APercent, Qt::Alignment AAlign = Qt::AlignCenter);
  TnDlg &SizeToMainFormW(int APercent);
  TnDlg &SizeToMainFormH(int APercent);
  TnDlg &AllowResize();
  TnDlg &AllowClose(TAllowClose AOnAllowClose);
  // The answer Escape and the close box give; by default the Cancel or No
  // button, else Close. A question whose Cancel or No throws work away names
  // the button that keeps it; a dialog whose content holds work decides when
  // Escape comes, and None keeps the dialog open.
  using TEscapeAnswer = std::function<TnModalResult()>;
  TnDlg &EscapeAnswer(TnModalResult AResult);
  TnDlg &EscapeAnswer(TEscapeAnswer AAnswer);

  // Opens the dialog; true when it closed with OK or Yes.
  bool Show();

  // --- state of the current dialog ---
  const QString &Caption() const { return FCaption; }
  const QString &Text() const { return FText; }
  TnModalResult ModalResult() const { return FModalResult; }
  // While the close test runs: the result the dialog would close with.
  TnModalResult ClosingResult() const { return FClosingResult; }
  int ResultItemIndex() const { return FResultItemIndex; }
  // In the order the buttons were added; the window shows them in the platform's order.
  QStringList ButtonTexts() const;
  QAbstractButton *Button(TnModalResult AResult) const;
  QAbstractButton *ButtonByText(const QString &AText) const;
  QLineEdit *Edit() const { return FEdit; }
  QPlainTextEdit *Memo() const { return FMemo; }
  QListWidget *List() const { return FList; }
  QLineEdit *SearchBox() const { return FSearchBox; }
  QLineEdit *ColorEdit() const { return FColorEdit; }
  QLabel *MessageLabel() const { return FLabelText; }
  QSize ContentSize() const { return {FContentW, FContentH}; }

  // "<BR>" as line break.
  static QString BrToLineBreaks(const QString &AText);

private:
  class TWindow;
  friend class TWindow;

  TnDlg &AddButton(TnModalResult AResult, const QString &AText, int AWidth, QRgb AColor, bool ADefault);
  QPushButton *AddSelectButton(const QString &AText, QRgb AColor);
  void ResetContent();
  void SetInput(QWidget *AInput, int AStretch);
  void UpdateListResults();
  void SelectFirstMatch(const QString &ASearch);
  bool TryClose(TnModalResult AResult);
  void Escape();
  static QString ButtonStyleSheet(QRgb ABack, QRgb AText);
  static QDialogButtonBox::ButtonRole ButtonRole(TnModalResult AResult);

  QString FCaption;
  QString FText;
  TnModalResult FModalResult = TnModalResult::None;
  TnModalResult FClosingResult = TnModalResult::None;
  int FResultItemIndex = -1;
  int FContentW = kContentWidth;
  int FContentH = kContentHeight;
  int FSizePercentW = -1;
  int FSizePercentH = -1;
  bool FAllowResize = false;
  TAllowClose FOnAllowClose;
  TEscapeAnswer FEscapeAnswer;

  std::unique_ptr<QWidget> FContent;
  QVBoxLayout *FContentLayout = nullptr;
  QLabel *FLabelText = nullptr;
  QWidget *FInputArea = nullptr;
  QVBoxLayout *FInputLayout = nullptr;
  QHBoxLayout *FButtonLayout = nullptr;
  QHBoxLayout *FSelectLayout = nullptr;
  QDialogButtonBox *FButtonBox = nullptr;
  QLabel *FLabelInfo = nullptr;
  QList<QPair<TnModalResult, QPushButton *>> FButtons;
  QLineEdit *FEdit = nullptr;
  QPlainTextEdit *FMemo = nullptr;
  QListWidget *FList = nullptr;
  QLineEdit *FSearchBox = nullptr;
  QPointer<QWidget> FEmbedded;
  QPointer<QWidget> FEmbeddedParent;
  TWindow *FWindow = nullptr; // while shown
};

// Shows core code's messages through a dialog object.
class TnDlgMessageSink final : public TnMessageSink {
public:
  explicit TnDlgMessageSink(TnDlg &ADlg) : FDlg(ADlg) {}
  void ShowMessage(TMsgKind AKind, const QString &AMessage) override;

private:
  TnDlg &FDlg;
};
