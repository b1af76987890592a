#pragma once
// The template selection screen: the job's templates with their export
// settings, adding (copied into the job folder), editing in the designer,
// removing, and a preview of the selected template with its placeholder
// texts as they stand.

#include "Form.DocEdit.h"
#include "Form.Main.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TnHtmlLabel;

class TFormTemplate final : public TnScreenForm {
public:
  static inline const QString kCaption = QStringLiteral("Add templates to job");
  static inline const QString kDefaultAlbum = QStringLiteral("ZelboAlbum");

  TFormTemplate(TFormMain &AFormMain, QWidget *AParent);
  ~TFormTemplate() override;

  void Prepare(TMatJob &AMatJob) override;
  void UpdateGUI() override;

  // The settings controls from and into template entry ATmpIndex (-1: none).
  void ToGui(int ATmpIndex);
  void FromGui(int ATmpIndex);
  int SelectedRow() const;
  void SelectRow(int ARow);

  void AddTemplate();
  void EditTemplate();
  void RemoveTemplate();
  void DiscardChanges();

  // The help text in the system's mark-up, before and after its sections
  // are turned into fonts.
  static QString HelpSource();
  static QString HelpMarkup();

  TFormDocEdit &Preview() { return *FPreview; }

private:
  void BuildGrid(QVBoxLayout *ALeft);
  void BuildButtons(QVBoxLayout *ALeft);
  QWidget *BuildSettings();
  void BuildHelp(QFormLayout *ASettings);
  void BuildPreview();
  void FillGrid();
  void SelectionChanged();
  void ShowError(const QString &AText);

  TMatJob *FMatJob = nullptr;
  TDocTree FDoc;
  std::unique_ptr<TFormDocEdit> FPreview; // freed before FDoc
  QTableWidget *FGrid = nullptr;
  QWidget *FSettings = nullptr;
  QLineEdit *FEditAlbum = nullptr;
  QComboBox *FComboFormat = nullptr;
  QComboBox *FComboImageType = nullptr;
  QComboBox *FComboComposite = nullptr;
  QCheckBox *FCheckLoopGroup = nullptr;
  QCheckBox *FCheckLoopIndiv = nullptr;
  TnHtmlLabel *FTextHelp = nullptr;
  bool FFilling = false;
};
