/*
 * Keeps one designer per main window as a named child object of that window, holding a document
 * and the form that edits it, and shows the form embedded in the main window's dialog. Show looks
 * the host up by kHostName among the window's direct children and makes it only on the first call.
 * The document and its undo history therefore outlive each closing of the dialog. Closing passes
 * through AllowClose, which asks only when the document can undo.
 */
#include "ToolObj.nDesigner.h"

#include "Form.DocEdit.h"
#include "Form.Main.h"

#include <QObject>

#include <memory>

namespace {

// Owned by the main window; frees the designer window before its document.
class TDesignerHost final : public QObject {
public:
  explicit TDesignerHost(TFormMain &AFormMain) : QObject(&AFormMain) {
    setObjectName(QLatin1String(TnDesigner::kHostName));
    Doc = std::make_unique<TDocTree>();
    Doc->DefaultPageWidth = 8;
    Doc->DefaultPageHeight = 10;
    Doc->PlaceHolderList.SetCommaText(TDocTree::DefaultPlaceHolderNames().join(u','));
    Edit = std::make_unique<TFormDocEdit>(&AFormMain);
    Edit->Init(AFormMain.Dlg(), true);
    Edit->Layout()->hide();
    Edit->SetDocTree(Doc.get());
    Edit->BestFit();
  }
  // Frees the edit form in the destructor body, before any member is destroyed, because the form
  // was handed Doc's address.
  ~TDesignerHost() override { Edit.reset(); }

  // Closing with unsaved changes asks first; "Don't close", Escape and the
  // question's close box keep it open.
  bool AllowClose(const TnDlg &AOwner) {
    if (!Doc->CanUndo()) return true;
    const std::unique_ptr<TnDlg> ask = TnDlg::CreateDlg(AOwner);
    ask->Msg(QStringLiteral("Confirmation|Changes are not saved. <BR><BR>Do you really want to discard changes and "
                            "close the designer now?"))
        .ButtonYes(QStringLiteral("Don't close"))
        .ButtonNo(QStringLiteral("Discard changes"))
        .EscapeAnswer(TnModalResult::Yes)
        .Show();
    // Only "Discard changes" (the No answer) lets the dialog close; Yes, the Escape answer and any
    // other result keep the designer open.
    return ask->ModalResult() == TnModalResult::No;
  }

  std::unique_ptr<TDocTree> Doc;
  std::unique_ptr<TFormDocEdit> Edit;
};

} // namespace

void TnDesigner::Register(TFormMain &AFormMain) {
  AFormMain.RegisterDesigner([](TFormMain &AMain) { Show(AMain); });
}

void TnDesigner::Show(TFormMain &AFormMain) {
  auto *host = AFormMain.findChild<TDesignerHost *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly);
  if (!host) host = new TDesignerHost(AFormMain);
  TnDlg &dlg = AFormMain.Dlg();
  // The designer's own dialogs answer like the main window's (tests, scripts).
  host->Edit->Init(dlg, true);
  dlg.MsgClose(QStringLiteral("ZDesigner|"))
      .Embed(host->Edit->Layout(), 1, 1, 1, 1)
      .InfoText(QStringLiteral("Create or modify template files"))
      .SizeToMainForm(100)
      .AllowResize()
      .AllowClose([host](TnDlg &ADlg) { return host->AllowClose(ADlg); });
  host->Edit->BestFit();
  dlg.Show();
}
