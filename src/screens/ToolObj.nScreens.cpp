/*
 * Registers a factory with the main window for each screen, each entry paired with a flag that is
 * true only for the job screen. The two export entries share one form class; a flag taken from the
 * entry tells it which it is. The designer then registers through its own helper.
 */
#include "ToolObj.nScreens.h"

#include "Form.ExportGp.h"
#include "Form.ImportGp.h"
#include "Form.Job.h"
#include "Form.Main.h"
#include "Form.Preview.h"
#include "Form.Template.h"
#include "ToolObj.nDesigner.h"

void TnScreens::RegisterAll(TFormMain &AFormMain) {
  AFormMain.RegisterScreen(
      TNextForm::Job,
      {[](TFormMain &AMain, QWidget *AParent) { return std::make_unique<TFormJob>(AMain, AParent); }, true});
  AFormMain.RegisterScreen(
      TNextForm::ImportGp,
      {[](TFormMain &AMain, QWidget *AParent) { return std::make_unique<TFormImportGp>(AMain, AParent); }, false});
  AFormMain.RegisterScreen(
      TNextForm::Template,
      {[](TFormMain &AMain, QWidget *AParent) { return std::make_unique<TFormTemplate>(AMain, AParent); }, false});
  AFormMain.RegisterScreen(
      TNextForm::Preview,
      {[](TFormMain &AMain, QWidget *AParent) { return std::make_unique<TFormPreview>(AMain, AParent); }, false});
  // form is captured by value, so each entry builds its form with its own flag: true for ExportGp,
  // false for ExportLocal.
  for (const TNextForm form : {TNextForm::ExportGp, TNextForm::ExportLocal})
    AFormMain.RegisterScreen(form, {[form](TFormMain &AMain, QWidget *AParent) {
                                      return std::make_unique<TFormExportGp>(AMain, AParent,
                                                                             form == TNextForm::ExportGp);
                                    },
                                    false});
  TnDesigner::Register(AFormMain);
}
