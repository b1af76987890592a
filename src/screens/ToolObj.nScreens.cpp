#include "ToolObj.nScreens.h"

#include "Form.ImportGp.h"
#include "Form.Job.h"
#include "Form.Main.h"
#include "Form.Preview.h"
#include "Form.Template.h"
#include "ToolObj.nDesigner.h"

void TnScreens::RegisterAll(TFormMain &AFormMain) {
  AFormMain.RegisterScreen(TNextForm::Job, {[](TFormMain &AMain, QWidget *AParent) {
                                              return std::make_unique<TFormJob>(AMain, AParent);
                                            },
                                            true});
  AFormMain.RegisterScreen(TNextForm::ImportGp, {[](TFormMain &AMain, QWidget *AParent) {
                                                   return std::make_unique<TFormImportGp>(AMain, AParent);
                                                 },
                                                 false});
  AFormMain.RegisterScreen(TNextForm::Template, {[](TFormMain &AMain, QWidget *AParent) {
                                                   return std::make_unique<TFormTemplate>(AMain, AParent);
                                                 },
                                                 false});
  AFormMain.RegisterScreen(TNextForm::Preview, {[](TFormMain &AMain, QWidget *AParent) {
                                                  return std::make_unique<TFormPreview>(AMain, AParent);
                                                },
                                                false});
  TnDesigner::Register(AFormMain);
}
