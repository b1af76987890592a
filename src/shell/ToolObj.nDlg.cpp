#include "ToolObj.nDlg.h"

#include "Obj.nStringList.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// --- TnDlgAnswers ---

TnDlgAnswers::TnDlgAnswers() : FState(std::make_shared<TState>()) {}

// Answers are consumed in the order they were pushed, one per prompt.
void TnDlgAnswers::Push(TAnswer AAnswer) { FState->Queue.push_back(std::move(AAnswer)); }

void TnDlgAnswers::PushResult(TnModalResult AResult) {
  // Clicking the button runs its clicked connection and so TryClose with AResult. If the dialog
  // has no such button, nothing is clicked and Show closes the dialog unconfirmed.
  Push([AResult](TnDlgPrompt &APrompt) {
    if (!APrompt.Dlg) return;
    if (QAbstractButton *b = APrompt.Dlg->Button(AResult)) b->click();
  });
}

void TnDlgAnswers::PushInput(const QString &AText, TnModalResult AResult) {
  Push([AText, AResult](TnDlgPrompt &APrompt) {
    if (!APrompt.Dlg) return;
    // A line edit takes precedence over a memo; with neither, only the button is clicked.
    if (QLineEdit *e = APrompt.Dlg->Edit())
      e->setText(AText);
    else if (QPlainTextEdit *m = APrompt.Dlg->Memo())
      m->setPlainText(AText);
    // The text is set before the click, so ResultStr already holds it through the edit's change
    // connection when the dialog closes.
    if (QAbstractButton *b = APrompt.Dlg->Button(AResult)) b->click();
  });
}

void TnDlgAnswers::PushPath(const QString &APath) {
  Push([APath](TnDlgPrompt &APrompt) {
    // A path answer only fills the prompt; AskPath reads Accepted and ResultPath afterwards.
    APrompt.Accepted = true;
    APrompt.ResultPath = APath;
  });
}

void TnDlgAnswers::PushPathCancel() {
  Push([](TnDlgPrompt &APrompt) { APrompt.Accepted = false; });
}

TnDlgAnswerProvider TnDlgAnswers::Provider() const {
  // The closure holds the shared state, so copies of the provider, such as the one CreateDlg hands
  // on, share one queue and one record of prompts, even after this object is gone. Example:
  // caption "Save", text "Changed.\nSave now?" is recorded as "Save|Changed.<BR>Save now?".
  return [state = FState](TnDlgPrompt &APrompt) {
    // In the form the program writes its messages: "caption|text" with "<BR>".
    QString asked = APrompt.Caption + u'|' + APrompt.Text;
    state->Asked.append(asked.replace(u'\n', QStringLiteral("<BR>")));
    // With nothing queued, the miss is counted and nothing is clicked.
    if (state->Queue.empty()) {
      ++state->Unanswered;
      return; // the dialog closes unconfirmed
    }
    // Popped before it runs: an answer may lead to further dialogs.
    TAnswer answer = std::move(state->Queue.front());
    state->Queue.pop_front();
    answer(APrompt);
  };
}

QStringList TnDlgAnswers::Asked() const { return FState->Asked; }
int TnDlgAnswers::Pending() const { return int(FState->Queue.size()); }
int TnDlgAnswers::Unanswered() const { return FState->Unanswered; }

// --- TnDlgIO ---

QString TnDlgIO::FilterToNameFilters(const QString &AFilter) {
  // Pairs of description and patterns. Example: "Pictures|*.jpg;*.png|All|*.*" becomes "Pictures
  // (*.jpg *.png);;All (*.*)". A trailing part without its partner is dropped by the i + 1 bound.
  const QStringList parts = AFilter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    filters.append(parts[i] + QStringLiteral(" (") + patterns + u')');
  }
  return filters.join(QStringLiteral(";;"));
}

bool TnDlgIO::AskPath(TnDlgPromptKind AKind, const QString &ATitle, const QString &APath, const QString &AFilter,
                      const QString &ADefaultExt, bool AAllowNewFolder) {
  // ResultStr starts as the given path, so a cancelled dialog leaves it holding that path.
  ResultStr = APath;
  // With a provider, no file dialog is created at all.
  if (FAnswerProvider) {
    TnDlgPrompt prompt;
    prompt.Kind = AKind;
    prompt.Caption = ATitle;
    prompt.InitialPath = APath;
    prompt.Filter = AFilter;
    prompt.DefaultExt = ADefaultExt;
    FAnswerProvider(prompt);
    if (prompt.Accepted) ResultStr = prompt.ResultPath;
    return prompt.Accepted;
  }
  QFileDialog dlg(MainForm, ATitle);
  switch (AKind) {
  case TnDlgPromptKind::FileOpen:
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    break;
  case TnDlgPromptKind::FileSave:
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    break;
  // Every kind other than file open and file save gets a directory chooser.
  default:
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    // Read-only mode is set when new folders are not allowed.
    dlg.setOption(QFileDialog::ReadOnly, !AAllowNewFolder);
    break;
  }
  if (AKind == TnDlgPromptKind::DirSelect) {
    dlg.setDirectory(APath);
  } else {
    const QFileInfo info(APath);
    // A bare file name has the path "." and leaves the dialog's start directory unchanged.
    if (!info.path().isEmpty() && info.path() != QStringLiteral(".")) dlg.setDirectory(info.path());
    dlg.selectFile(info.fileName());
    if (!AFilter.isEmpty()) dlg.setNameFilter(FilterToNameFilters(AFilter));
    QString ext = ADefaultExt;
    // ".jpg" becomes "jpg", the form setDefaultSuffix takes.
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    dlg.setDefaultSuffix(ext);
  }
  // An accepted dialog with no selected file counts as cancelled.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  ResultStr = dlg.selectedFiles().constFirst();
  return true;
}

bool TnDlgIO::FileOpen(const QString &ATitle, const QString &AFilenameWithPath, const QString &AFilter,
                       const QString &ADefaultExt) {
  return AskPath(TnDlgPromptKind::FileOpen, ATitle, AFilenameWithPath, AFilter, ADefaultExt, false);
}

bool TnDlgIO::FileOpen(const QString &ATitle, const QString &AFilenameNoPath, const QString &AInitialDir,
                       const QString &AFilter, const QString &ADefaultExt) {
  // Example: directory "/tmp" and name "a.txt" give "/tmp/a.txt"; an empty directory leaves the
  // name as given.
  const QString path = AInitialDir.isEmpty() ? AFilenameNoPath : QDir(AInitialDir).filePath(AFilenameNoPath);
  return AskPath(TnDlgPromptKind::FileOpen, ATitle, path, AFilter, ADefaultExt, false);
}

bool TnDlgIO::FileSaveAs(const QString &ATitle, const QString &AFilename, const QString &AFilter,
                         const QString &ADefaultExt) {
  return AskPath(TnDlgPromptKind::FileSave, ATitle, AFilename, AFilter, ADefaultExt, false);
}

bool TnDlgIO::DirSelect(const QString &ATitle, const QString & /*ARoot*/, const QString &ACurrentDir,
                        bool AAllowNewFolder) {
  return AskPath(TnDlgPromptKind::DirSelect, ATitle, ACurrentDir, QString(), QString(), AAllowNewFolder);
}

// --- TnDlgColor ---

const QList<QRgb> &TnDlgColor::PresetColors() {
  // Forty colours, laid out by InputColor in five rows of eight.
  static const QList<QRgb> colors = {
      0xFF000000u, 0xFF003399u, 0xFF003333u, 0xFF003300u, 0xFF663300u, 0xFF000080u, 0xFF353333u, 0xFF333333u,
      0xFF800000u, 0xFFFF6600u, 0xFF808000u, 0xFF008000u, 0xFF008080u, 0xFF0000FFu, 0xFF666699u, 0xFF808080u,
      0xFFFF0000u, 0xFFFF9900u, 0xFF99CC00u, 0xFF339966u, 0xFF33CCCCu, 0xFF3366FFu, 0xFF800080u, 0xFF999999u,
      0xFFFF00FFu, 0xFFFFCC00u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF00CCFFu, 0xFF993366u, 0xFFC0C0C0u,
      0xFFFF99CCu, 0xFFFFCC99u, 0xFFFFFF99u, 0xFFCCFFCCu, 0xFFCCFFFFu, 0xFF99CCFFu, 0xFFCC99FFu, 0xFFFFFFFFu};
  return colors;
}

QRgb TnDlgColor::ParseHexColor(const QString &AText) {
  QString digits;
  // Only hex digits are kept, so "#ff-80 00" reads as "ff8000".
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')) digits += c;
  }
  // Text without a single hex digit gives 0.
  if (digits.isEmpty()) return 0;
  bool ok = false;
  // Only the last eight digits count, read as AARRGGBB. "FF8000" gives 0x00FF8000, whose alpha is
  // 0.
  const uint value = digits.right(8).toUInt(&ok, 16); // the low 32 bits
  return ok ? QRgb(value) : 0xFFFFFFFFu;
}

void TnDlgColor::SetResultColor(QRgb AValue) {
  ResultColor = AValue;
  // The controls updated below signal back into this method. The guard returns early there, after
  // ResultColor has already been stored.
  if (FColorUpdating) return;
  const QScopedValueRollback updating(FColorUpdating, true); // the controls below must not echo back
  // Always eight upper-case digits with alpha first: 0xFF336699 becomes "#FF336699".
  const QString hex = QStringLiteral("#%1").arg(AValue, 8, 16, QLatin1Char('0')).toUpper();
  if (FColorEdit) FColorEdit->setText(hex);
  if (FColorBox)
    FColorBox->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,%4); border: 1px solid #A9A9A9;")
                                 .arg(qRed(AValue))
                                 .arg(qGreen(AValue))
                                 .arg(qBlue(AValue))
                                 .arg(qAlpha(AValue)));
  if (FColorPicker) FColorPicker->setCurrentColor(QColor::fromRgba(AValue));
}

// --- TnDlg ---

class TnDlg::TWindow final : public QDialog {
public:
  TWindow(TnDlg &AOwner, QWidget *AParent) : QDialog(AParent), FOwner(AOwner) {}
  // The close box and Escape end here.
  void reject() override { FOwner.Escape(); }
  void Finish(TnModalResult AResult) {
    // Only OK and Yes finish as Accepted. Show reads FModalResult rather than the exec code.
    QDialog::done(AResult == TnModalResult::OK || AResult == TnModalResult::Yes ? Accepted : Rejected);
  }

private:
  TnDlg &FOwner;
};

TnDlg::TnDlg(QWidget *AMainForm, const QString &AButtonTextsCommaDelimited, const QString &AButtonStyleLookup) {
  MainForm = AMainForm;
  ButtonStyleLookup = AButtonStyleLookup;
  // The comma text fills OK, Cancel, Yes, No and Close in that order. Missing entries keep their
  // defaults, and entries beyond five are ignored.
  if (!AButtonTextsCommaDelimited.isEmpty()) {
    TnStringList texts;
    texts.SetCommaText(AButtonTextsCommaDelimited);
    QString *targets[] = {&ButtonOKText, &ButtonCancelText, &ButtonYesText, &ButtonNoText, &ButtonCloseText};
    for (qsizetype i = 0; i < 5 && i < texts.Count(); ++i) *targets[i] = texts[i];
  }
  // The content exists right after construction, so calls such as InfoText work even before the
  // first Msg.
  ResetContent();
}

TnDlg::~TnDlg() {
  // Give an embedded control back to its owner before the content goes.
  if (FEmbedded) FEmbedded->setParent(FEmbeddedParent);
}

std::unique_ptr<TnDlg> TnDlg::CreateDlg(const TnDlg &ADlg) {
  // Copies texts, colours, style, title and the answer provider, but no content or results; the
  // new dialog still needs a Msg.
  auto dlg = std::make_unique<TnDlg>(ADlg.MainForm);
  dlg->FAllowResize = ADlg.FAllowResize;
  dlg->ButtonOKText = ADlg.ButtonOKText;
  dlg->ButtonCancelText = ADlg.ButtonCancelText;
  dlg->ButtonYesText = ADlg.ButtonYesText;
  dlg->ButtonNoText = ADlg.ButtonNoText;
  dlg->ButtonCloseText = ADlg.ButtonCloseText;
  dlg->ButtonOKColor = ADlg.ButtonOKColor;
  dlg->ButtonCancelColor = ADlg.ButtonCancelColor;
  dlg->ButtonYesColor = ADlg.ButtonYesColor;
  dlg->ButtonNoColor = ADlg.ButtonNoColor;
  dlg->ButtonCloseColor = ADlg.ButtonCloseColor;
  dlg->ButtonSelectAllText = ADlg.ButtonSelectAllText;
  dlg->ButtonSelectNoneText = ADlg.ButtonSelectNoneText;
  dlg->ButtonSelectInverseText = ADlg.ButtonSelectInverseText;
  dlg->ButtonSelectAllColor = ADlg.ButtonSelectAllColor;
  dlg->ButtonSelectNoneColor = ADlg.ButtonSelectNoneColor;
  dlg->ButtonSelectInverseColor = ADlg.ButtonSelectInverseColor;
  dlg->ButtonTextColor = ADlg.ButtonTextColor;
  dlg->ButtonStyleLookup = ADlg.ButtonStyleLookup;
  dlg->DefaultTitleText = ADlg.DefaultTitleText;
  dlg->FAnswerProvider = ADlg.FAnswerProvider;
  return dlg;
}

void TnDlg::AssignStyle(const TnDlg &ADlg) {
  // Only the main form and the style lookup name are taken over.
  MainForm = ADlg.MainForm;
  ButtonStyleLookup = ADlg.ButtonStyleLookup;
}

QString TnDlg::BrToLineBreaks(const QString &AText) {
  // Case-insensitive, so "<br>" also becomes a line break.
  static const QRegularExpression br(QStringLiteral("<BR>"), QRegularExpression::CaseInsensitiveOption);
  QString s = AText;
  return s.replace(br, QStringLiteral("\n"));
}

QString TnDlg::ButtonStyleSheet(QRgb ABack, QRgb AText) {
  const QColor back = QColor::fromRgba(ABack);
  // The pressed colour is the button colour made 30% darker.
  return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 3px; "
                        "padding: 4px; } QPushButton:focus { border: 1px solid white; } "
                        "QPushButton:pressed { background-color: %3; }")
      .arg(back.name(), QColor::fromRgba(AText).name(), back.darker(130).name());
}

// The embedded control goes back to its own parent first, because replacing FContent below deletes
// the old content widget together with everything inside it. That is also why every pointer into
// the old content is cleared.
void TnDlg::ResetContent() {
  if (FEmbedded) {
    FEmbedded->hide();
    FEmbedded->setParent(FEmbeddedParent);
  }
  FEmbedded = nullptr;
  FEmbeddedParent = nullptr;
  FButtons.clear();
  FEscapeAnswer = nullptr;
  FEdit = nullptr;
  FMemo = nullptr;
  FList = nullptr;
  FSearchBox = nullptr;
  FColorEdit = nullptr;
  FColorBox = nullptr;
  FColorPicker = nullptr;

  FContent = std::make_unique<QWidget>();
  FContentLayout = new QVBoxLayout(FContent.get()); // owned by the content
  FContentLayout->setContentsMargins(0, 0, 0, 0);
  FContentLayout->setSpacing(0);

  FLabelText = new QLabel(FContent.get());
  FLabelText->setTextFormat(Qt::PlainText);
  FLabelText->setWordWrap(true);
  FLabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabelText->setContentsMargins(12, 12, 12, 8);
  FLabelText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FContentLayout->addWidget(FLabelText);

  FInputArea = new QWidget(FContent.get());
  FInputLayout = new QVBoxLayout(FInputArea);
  FInputLayout->setContentsMargins(8, 0, 8, 8);
  FContentLayout->addWidget(FInputArea, 1);

  auto *separator = new QFrame(FContent.get());
  separator->setFixedHeight(1);
  separator->setStyleSheet(QStringLiteral("background-color: #A9A9A9;"));
  FContentLayout->addWidget(separator);

  auto *bar = new QWidget(FContent.get());
  // One pixel less than kButtonBarHeight, so separator and bar together take exactly
  // kButtonBarHeight.
  bar->setFixedHeight(kButtonBarHeight - 1);
  FButtonLayout = new QHBoxLayout(bar);
  FButtonLayout->setContentsMargins(8, 4, 8, 8);
  FButtonLayout->setSpacing(8);
  // Select buttons go left of the info label; the stretch pushes the answer box to the right.
  FSelectLayout = new QHBoxLayout();
  FSelectLayout->setSpacing(4);
  FButtonLayout->addLayout(FSelectLayout);
  FLabelInfo = new QLabel(bar);
  FLabelInfo->setTextFormat(Qt::PlainText);
  FLabelInfo->hide();
  FButtonLayout->addWidget(FLabelInfo);
  FButtonLayout->addStretch(1);
  // The box orders the answers by the platform's convention, whatever order a question added them in.
  FButtonBox = new QDialogButtonBox(bar);
  FButtonBox->setObjectName(QStringLiteral("ButtonBox"));
  FButtonLayout->addWidget(FButtonBox);
  FContentLayout->addWidget(bar);
}

TnDlg &TnDlg::Msg(const QString &ATitle, const QString &AText) {
  QString caption;
  QString text;
  if (!AText.isEmpty()) {
    caption = ATitle;
    text = AText;
  } else if (const qsizetype bar = ATitle.indexOf(u'|'); bar >= 0) {
    caption = ATitle.left(bar);
    text = ATitle.mid(bar + 1);
  } else {
    caption = DefaultTitleText;
    text = ATitle;
  }
  FCaption = BrToLineBreaks(caption);
  FText = BrToLineBreaks(text);
  // Results, sizes and the close veto are cleared for each question, because one TnDlg is reused
  // for many questions.
  ResultStr.clear();
  ResultStringList.clear();
  ResultColor = 0;
  FResultItemIndex = -1;
  FModalResult = TnModalResult::None;
  FOnAllowClose = nullptr;
  FSizePercentW = -1;
  FSizePercentH = -1;
  FAllowResize = false;
  FContentW = kContentWidth;
  FContentH = kContentHeight;
  // The content is rebuilt only after the state reset, and before the text is set on the new
  // label.
  ResetContent();
  FLabelText->setText(FText);
  // An empty text hides the label, so a bare input takes the space.
  FLabelText->setVisible(!FText.isEmpty());
  return *this;
}

TnDlg &TnDlg::MsgOK(const QString &ATitle, const QString &AText) { return Msg(ATitle, AText).ButtonOK(); }
TnDlg &TnDlg::MsgCancelOK(const QString &ATitle, const QString &AText) {
  // The call order fixes the order in FButtons, which ButtonTexts and Escape follow; the box
  // itself orders the buttons on screen.
  return Msg(ATitle, AText).ButtonCancel().ButtonOK();
}
TnDlg &TnDlg::MsgOKCancel(const QString &ATitle, const QString &AText) {
  return Msg(ATitle, AText).ButtonOK().ButtonCancel();
}
TnDlg &TnDlg::MsgYesNo(const QString &ATitle, const QString &AText) {
  return Msg(ATitle, AText).ButtonYes().ButtonNo();
}
TnDlg &TnDlg::MsgNoYes(const QString &ATitle, const QString &AText) {
  return Msg(ATitle, AText).ButtonNo().ButtonYes();
}
TnDlg &TnDlg::MsgClose(const QString &ATitle, const QString &AText) { return Msg(ATitle, AText).ButtonClose(); }
TnDlg &TnDlg::MsgCancel(const QString &ATitle, const QString &AText) { return Msg(ATitle, AText).ButtonCancel(); }

TnDlg &TnDlg::AddButton(TnModalResult AResult, const QString &AText, int AWidth, QRgb AColor, bool ADefault) {
  auto *button = new QPushButton(AText, FButtonBox); // owned by the box
  // A negative width selects kButtonWidth.
  button->setFixedWidth(AWidth < 0 ? kButtonWidth : AWidth);
  button->setMinimumHeight(28);
  button->setStyleSheet(ButtonStyleSheet(AColor, ButtonTextColor));
  // With autoDefault off, only buttons added with ADefault set (OK and Yes) answer the Enter key.
  button->setAutoDefault(false);
  button->setDefault(ADefault);
  button->setAccessibleName(AText);
  if (!ButtonStyleLookup.isEmpty()) button->setObjectName(ButtonStyleLookup);
  // The button is the context object, so the connection ends with the button; the lambda captures
  // this TnDlg, which must outlive the window.
  QObject::connect(button, &QPushButton::clicked, button, [this, AResult] { TryClose(AResult); });
  FButtonBox->addButton(button, ButtonRole(AResult));
  // FButtons keeps the order the question used and is searched by Button, ButtonByText and Escape.
  FButtons.append({AResult, button});
  return *this;
}

TnDlg &TnDlg::ButtonOK(const QString &AText, int AWidth, QRgb AColor) {
  // A colour of 0 selects ButtonOKColor, and an empty text selects ButtonOKText.
  return AddButton(TnModalResult::OK, AText.isEmpty() ? ButtonOKText : AText, AWidth, AColor ? AColor : ButtonOKColor,
                   true);
}
TnDlg &TnDlg::ButtonCancel(const QString &AText, int AWidth, QRgb AColor) {
  return AddButton(TnModalResult::Cancel, AText.isEmpty() ? ButtonCancelText : AText, AWidth,
                   AColor ? AColor : ButtonCancelColor, false);
}
TnDlg &TnDlg::ButtonYes(const QString &AText, int AWidth, QRgb AColor) {
  return AddButton(TnModalResult::Yes, AText.isEmpty() ? ButtonYesText : AText, AWidth,
                   AColor ? AColor : ButtonYesColor, true);
}
TnDlg &TnDlg::ButtonNo(const QString &AText, int AWidth, QRgb AColor) {
  return AddButton(TnModalResult::No, AText.isEmpty() ? ButtonNoText : AText, AWidth, AColor ? AColor : ButtonNoColor,
                   false);
}
TnDlg &TnDlg::ButtonClose(const QString &AText, int AWidth, QRgb AColor) {
  return AddButton(TnModalResult::Close, AText.isEmpty() ? ButtonCloseText : AText, AWidth,
                   AColor ? AColor : ButtonCloseColor, false);
}
TnDlg &TnDlg::ButtonOKCancel() { return ButtonOK().ButtonCancel(); }
TnDlg &TnDlg::ButtonYesNo() { return ButtonYes().ButtonNo(); }

// Cancel, Close and None all map to the reject role.
QDialogButtonBox::ButtonRole TnDlg::ButtonRole(TnModalResult AResult) {
  switch (AResult) {
  case TnModalResult::OK: return QDialogButtonBox::AcceptRole;
  case TnModalResult::Yes: return QDialogButtonBox::YesRole;
  case TnModalResult::No: return QDialogButtonBox::NoRole;
  case TnModalResult::Cancel:
  case TnModalResult::Close:
  case TnModalResult::None: break;
  }
  return QDialogButtonBox::RejectRole;
}

QPushButton *TnDlg::AddSelectButton(const QString &AText, QRgb AColor) {
  // The bar owns these buttons rather than the box, so the box does not reorder them.
  auto *button = new QPushButton(AText, FButtonLayout->parentWidget()); // owned by the bar
  button->setFixedWidth(kButtonWidth / 2);
  button->setMinimumHeight(28);
  button->setAutoDefault(false);
  button->setStyleSheet(ButtonStyleSheet(AColor, ButtonTextColor));
  FSelectLayout->addWidget(button);
  return button;
}

QStringList TnDlg::ButtonTexts() const {
  QStringList texts;
  for (const auto &b : FButtons) texts.append(b.second->text());
  return texts;
}

QAbstractButton *TnDlg::Button(TnModalResult AResult) const {
  for (const auto &b : FButtons)
    if (b.first == AResult) return b.second;
  return nullptr;
}

QAbstractButton *TnDlg::ButtonByText(const QString &AText) const {
  for (const auto &b : FButtons)
    if (b.second->text() == AText) return b.second;
  return nullptr;
}

void TnDlg::SetInput(QWidget *AInput, int AStretch) {
  // The question names the input for assistive technology ("Enter User
  // Name"); a dialog without text lends its caption.
  if (AInput == FEdit || AInput == FMemo || AInput == FList) {
    QString name = FText.isEmpty() ? FCaption : FText;
    AInput->setAccessibleName(name.replace(u'\n', u' ').simplified());
  }
  FInputLayout->addWidget(AInput, AStretch);
}

TnDlg &TnDlg::InputEdit(const QString &AValueStr) {
  FEdit = new QLineEdit(AValueStr, FInputArea); // owned by the content
  // ResultStr starts as the initial value and follows every edit.
  ResultStr = AValueStr;
  QObject::connect(FEdit, &QLineEdit::textChanged, FEdit, [this](const QString &AText) { ResultStr = AText; });
  SetInput(FEdit, 0);
  // The stretch keeps the single-line edit at the top of the input area.
  FInputLayout->addStretch(1);
  return *this;
}

TnDlg &TnDlg::InputPassword(const QString &AValueStr) {
  InputEdit(AValueStr);
  FEdit->setEchoMode(QLineEdit::Password);
  return *this;
}

TnDlg &TnDlg::InputMemo(const QString &AValueStr) {
  FMemo = new QPlainTextEdit(BrToLineBreaks(AValueStr), FInputArea); // owned by the content
  // The result is the comma text of the memo's lines, not its raw text.
  auto update = [this] {
    TnStringList lines;
    lines.SetText(FMemo->toPlainText());
    ResultStr = lines.CommaText();
  };
  update();
  QObject::connect(FMemo, &QPlainTextEdit::textChanged, FMemo, update);
  SetInput(FMemo, 1);
  // A memo enlarges the default content size by 80 × 200.
  FContentW += 80;
  FContentH += 200;
  return *this;
}

TnDlg &TnDlg::InputList(const QString &AValueCommaText, int AItemIndex) {
  FList = new QListWidget(FInputArea); // owned by the content
  // Items are split at commas; quotes let an item itself contain commas.
  FList->addItems(TnStringList::SplitDelimited(AValueCommaText, u',', u'"'));
  if (AItemIndex >= 0 && AItemIndex < FList->count()) FList->setCurrentRow(AItemIndex);
  QObject::connect(FList, &QListWidget::itemSelectionChanged, FList, [this] { UpdateListResults(); });
  QObject::connect(FList, &QListWidget::itemChanged, FList, [this] { UpdateListResults(); });
  SetInput(FList, 1);
  UpdateListResults();
  FContentW += 80;
  FContentH += 200;
  return *this;
}

void TnDlg::UpdateListResults() {
  if (!FList) return;
  const QList<QListWidgetItem *> selected = FList->selectedItems();
  // The first selected row, or -1 when nothing is selected.
  FResultItemIndex = selected.isEmpty() ? -1 : FList->row(selected.constFirst());
  ResultStringList.clear();
  for (int i = 0; i < FList->count(); ++i) {
    const QListWidgetItem *item = FList->item(i);
    // Only items made checkable and actually checked are collected.
    if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
      ResultStringList.append(item->text());
  }
  // The checked items are joined back into comma text, quoted where needed.
  ResultStr = TnStringList::JoinDelimited(ResultStringList, u',', u'"');
}

TnDlg &TnDlg::CheckedItems(const QString &ACheckedItemsCommaText) {
  // Without a list from InputList, this call does nothing.
  if (!FList) return *this;
  const QStringList checked = TnStringList::SplitDelimited(ACheckedItemsCommaText, u',', u'"');
  {
    // Signals are blocked during setup, so the results are computed once at the end instead of
    // once per item.
    const QSignalBlocker block(FList);
    for (int i = 0; i < FList->count(); ++i) {
      QListWidgetItem *item = FList->item(i);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // An item is checked when its text matches an entry in any letter case.
      item->setCheckState(checked.contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
  }
  // These changes are not blocked, so each item change updates the results again.
  auto setAll = [this](auto AStateOf) {
    for (int i = 0; i < FList->count(); ++i) FList->item(i)->setCheckState(AStateOf(FList->item(i)->checkState()));
  };
  QObject::connect(AddSelectButton(ButtonSelectAllText, ButtonSelectAllColor), &QPushButton::clicked, FList,
                   [setAll] { setAll([](Qt::CheckState) { return Qt::Checked; }); });
  QObject::connect(AddSelectButton(ButtonSelectNoneText, ButtonSelectNoneColor), &QPushButton::clicked, FList,
                   [setAll] { setAll([](Qt::CheckState) { return Qt::Unchecked; }); });
  QObject::connect(
      AddSelectButton(ButtonSelectInverseText, ButtonSelectInverseColor), &QPushButton::clicked, FList,
      [setAll] { setAll([](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; }); });
  UpdateListResults();
  return *this;
}

void TnDlg::SelectFirstMatch(const QString &ASearch) {
  // The first item containing the search text in any letter case is selected. An empty search
  // contains-matches, so it selects the first item.
  for (int i = 0; i < FList->count(); ++i) {
    if (FList->item(i)->text().contains(ASearch, Qt::CaseInsensitive)) {
      FList->setCurrentRow(i);
      FList->scrollToItem(FList->item(i));
      return;
    }
  }
  // With no match, the selection is cleared and the result index becomes -1.
  FList->setCurrentRow(-1);
  FList->clearSelection();
}

TnDlg &TnDlg::ShowSearchBox(const QString &ATextPrompt) {
  // Requires InputList first; the search box is placed after the list in the input area.
  if (!FList) return *this;
  FSearchBox = new QLineEdit(FInputArea); // owned by the content
  FSearchBox->setPlaceholderText(ATextPrompt);
  FSearchBox->setAccessibleName(ATextPrompt.isEmpty() ? QStringLiteral("Search") : ATextPrompt);
  FSearchBox->setClearButtonEnabled(true);
  QObject::connect(FSearchBox, &QLineEdit::textChanged, FSearchBox,
                   [this](const QString &AText) { SelectFirstMatch(AText); });
  SetInput(FSearchBox, 0);
  FContentH += 30;
  return *this;
}

TnDlg &TnDlg::InputColor(QRgb AValueColor, const QString &AHexColorText, const QString &APresetColorText) {
  auto *area = new QWidget(FInputArea); // owned by the content
  auto *grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);

  FColorBox = new QFrame(area);
  FColorBox->setMinimumSize(64, 48);
  grid->addWidget(FColorBox, 0, 0);

  grid->addWidget(new QLabel(AHexColorText.isEmpty() ? QStringLiteral("Hex color with opacity") : AHexColorText, area),
                  1, 0);
  FColorEdit = new QLineEdit(area);
  grid->addWidget(FColorEdit, 2, 0);
  // editingFinished fires on Enter or when focus leaves, not on each keystroke.
  QObject::connect(FColorEdit, &QLineEdit::editingFinished, FColorEdit,
                   [this] { SetResultColor(ParseHexColor(FColorEdit->text())); });

  grid->addWidget(new QLabel(APresetColorText.isEmpty() ? QStringLiteral("Color presets") : APresetColorText, area), 3,
                  0);
  auto *swatches = new QWidget(area);
  auto *swatchGrid = new QGridLayout(swatches);
  swatchGrid->setSpacing(2);
  swatchGrid->setContentsMargins(0, 0, 0, 0);
  const QList<QRgb> &presets = PresetColors();
  for (int i = 0; i < presets.size(); ++i) {
    auto *swatch = new QToolButton(swatches);
    const QRgb color = presets[i];
    swatch->setFixedSize(18, 18);
    swatch->setToolTip(QStringLiteral("#%1").arg(color, 8, 16, QLatin1Char('0')).toUpper());
    swatch->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #606060;").arg(QColor::fromRgba(color).name()));
    QObject::connect(swatch, &QToolButton::clicked, swatch, [this, color] { SetResultColor(color); });
    // Eight swatches per row.
    swatchGrid->addWidget(swatch, i / 8, i % 8);
  }
  grid->addWidget(swatches, 4, 0);

  FColorPicker = new QColorDialog(area);
  // As a plain widget flag the colour dialog sits inside the grid instead of opening its own
  // window.
  FColorPicker->setWindowFlags(Qt::Widget);
  FColorPicker->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                           QColorDialog::DontUseNativeDialog);
  QObject::connect(FColorPicker, &QColorDialog::currentColorChanged, FColorPicker, [this](const QColor &AColor) {
    // Changes coming from SetResultColor itself are ignored, which breaks the picker → result →
    // picker loop.
    if (!FColorUpdating) SetResultColor(AColor.rgba());
  });
  grid->addWidget(FColorPicker, 0, 1, 5, 1);
  SetInput(area, 1);
  FContentW += 80;
  FContentH += 160;
  // Called last, once the box, edit and picker exist, so all three show the start colour.
  SetResultColor(AValueColor);
  return *this;
}

TnDlg &TnDlg::InfoText(const QString &AText) {
  FLabelInfo->setText(BrToLineBreaks(AText));
  // Empty text hides the info label.
  FLabelInfo->setVisible(!AText.isEmpty());
  return *this;
}

TnDlg &TnDlg::ReadOnlyText() {
  if (FEdit) FEdit->setReadOnly(true);
  if (FMemo) FMemo->setReadOnly(true);
  return *this;
}

TnDlg &TnDlg::Embed(QWidget *AEmbedControl, int AMarginL, int AMarginT, int AMarginR, int AMarginB) {
  if (!AEmbedControl) return *this;
  FEmbedded = AEmbedControl;
  FEmbeddedParent = AEmbedControl->parentWidget();
  // An explicit size set on the control wins over its size hint.
  const QSize size = AEmbedControl->testAttribute(Qt::WA_Resized) ? AEmbedControl->size() : AEmbedControl->sizeHint();
  auto *holder = new QWidget(FInputArea); // owned by the content
  auto *layout = new QVBoxLayout(holder);
  layout->setContentsMargins(AMarginL, AMarginT, AMarginR, AMarginB);
  // The original parent is kept in FEmbeddedParent, and ResetContent, Show and the destructor hand
  // the control back to it.
  AEmbedControl->setParent(holder);
  layout->addWidget(AEmbedControl);
  AEmbedControl->show();
  // The holder's own margins replace the input area's margins.
  FInputLayout->setContentsMargins(0, 0, 0, 0);
  SetInput(holder, 1);
  const int messageH = FText.isEmpty() ? 0 : FLabelText->sizeHint().height();
  FContentW = size.width() + AMarginL + AMarginR + 16;
  // Example: a 300×200 control with margins of 8 and a 40-pixel message gives width 332 and height
  // 256 + kButtonBarHeight.
  FContentH = messageH + size.height() + AMarginT + AMarginB + kButtonBarHeight;
  return *this;
}

TnDlg &TnDlg::SizeToMainForm(int APercent, Qt::Alignment) {
  FSizePercentW = APercent;
  FSizePercentH = APercent;
  return *this;
}
TnDlg &TnDlg::SizeToMainFormW(int APercent) {
  FSizePercentW = APercent;
  return *this;
}
TnDlg &TnDlg::SizeToMainFormH(int APercent) {
  FSizePercentH = APercent;
  return *this;
}
TnDlg &TnDlg::AllowResize() {
  FAllowResize = true;
  return *this;
}
TnDlg &TnDlg::AllowClose(TAllowClose AOnAllowClose) {
  FOnAllowClose = std::move(AOnAllowClose);
  return *this;
}

TnDlg &TnDlg::EscapeAnswer(TnModalResult AResult) {
  // The fixed answer is wrapped as a function that always returns it.
  return EscapeAnswer([AResult] { return AResult; });
}

TnDlg &TnDlg::EscapeAnswer(TEscapeAnswer AAnswer) {
  FEscapeAnswer = std::move(AAnswer);
  return *this;
}

void TnDlg::Escape() {
  // A custom answer of None keeps the dialog open.
  if (FEscapeAnswer) {
    const TnModalResult answer = FEscapeAnswer();
    if (answer != TnModalResult::None) TryClose(answer);
    return;
  }
  // Returns the first button, in question order, whose result is in the given set. A Yes/No dialog
  // gives No; an OK-only dialog gives None, and TryClose(None) then closes it unconfirmed.
  const auto button = [this](std::initializer_list<TnModalResult> AResults) {
    for (const auto &b : FButtons)
      if (std::find(AResults.begin(), AResults.end(), b.first) != AResults.end()) return b.first;
    return TnModalResult::None;
  };
  TnModalResult answer = button({TnModalResult::Cancel, TnModalResult::No});
  if (answer == TnModalResult::None) answer = button({TnModalResult::Close});
  TryClose(answer);
}

bool TnDlg::TryClose(TnModalResult AResult) {
  // Outside Show there is no window, and nothing closes.
  if (!FWindow) return false;
  // FClosingResult is set before the veto runs, so the AllowClose callback can see which answer is
  // being tried.
  FClosingResult = AResult;
  // A veto leaves FModalResult unchanged and the window open.
  if (FOnAllowClose && !FOnAllowClose(*this)) return false;
  FModalResult = AResult;
  FWindow->Finish(AResult);
  return true;
}

bool TnDlg::Show() {
  FModalResult = TnModalResult::None;
  // The window exists only for the duration of Show; FWindow points at it meanwhile, so TryClose
  // can finish it.
  TWindow window(*this, MainForm);
  window.setWindowTitle(FCaption.isEmpty() ? QApplication::applicationDisplayName() : FCaption);
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (FAllowResize) flags |= Qt::WindowMinMaxButtonsHint;
  window.setWindowFlags(flags);
  // The window's layout reparents FContent into the window. TRestore must detach it again before
  // the window is destroyed, or the window would delete content still owned by the unique_ptr.
  auto *layout = new QVBoxLayout(&window); // owned by the window
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FContent.get());
  FContent->show();

  QSize size(FContentW, FContentH);
  const QWidget *main = MainForm ? MainForm->window() : nullptr;
  if (main) {
    // Percentages of the main window override the content size. Example: 50% of a 1200-pixel-wide
    // window gives 600.
    if (FSizePercentW >= 0) size.setWidth(main->width() * FSizePercentW / 100);
    if (FSizePercentH >= 0) size.setHeight(main->height() * FSizePercentH / 100);
  }
  layout->activate();
  // The final size is never smaller than what the content's layout needs.
  size = size.expandedTo(window.minimumSizeHint());
  if (FAllowResize)
    window.resize(size);
  else
    window.setFixedSize(size);
  if (main) {
    QRect r(QPoint(0, 0), size);
    // The dialog is centred on the main window.
    r.moveCenter(main->geometry().center());
    window.move(r.topLeft());
  }

  // Focus goes to the first of edit, memo or list that exists, otherwise to the default button.
  if (FEdit)
    FEdit->setFocus();
  else if (FMemo)
    FMemo->setFocus();
  else if (FList) {
    UpdateListResults();
    FList->setFocus();
  } else {
    for (const auto &b : FButtons)
      if (b.second->isDefault()) b.second->setFocus();
  }

  FWindow = &window;
  // Declared after the window, so its destructor runs first on every exit from Show, while the
  // window still exists.
  struct TRestore {
    TnDlg &Dlg;
    ~TRestore() {
      Dlg.FWindow = nullptr;
      // The results are read from the list while it still exists, before the content is detached.
      Dlg.UpdateListResults();
      if (Dlg.FEmbedded) {
        Dlg.FEmbedded->hide();
        Dlg.FEmbedded->setParent(Dlg.FEmbeddedParent);
      }
      Dlg.FEmbedded = nullptr;
      Dlg.FContent->hide();
      // Without a parent, the window's destruction does not take the content with it.
      Dlg.FContent->setParent(nullptr);
    }
  } restore{*this};

  // With a provider, the window is shown without a modal loop and the provider answers
  // synchronously, typically by clicking a button.
  if (FAnswerProvider) {
    window.show();
    TnDlgPrompt prompt;
    prompt.Kind = TnDlgPromptKind::Message;
    prompt.Caption = FCaption;
    prompt.Text = FText;
    prompt.Dlg = this;
    prompt.Window = &window;
    FAnswerProvider(prompt);
    if (window.isVisible()) window.Finish(TnModalResult::None); // left open: not confirmed
  } else {
    window.exec();
  }
  // Only OK and Yes count as confirmed; every other end returns false.
  return FModalResult == TnModalResult::OK || FModalResult == TnModalResult::Yes;
}

void TnDlgMessageSink::ShowMessage(TMsgKind, const QString &AMessage) {
  // A dialog of its own: the message may arrive while FDlg is open.
  TnDlg::CreateDlg(FDlg)->MsgOK(AMessage).Show();
}
