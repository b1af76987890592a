#pragma once
// The jobs screen: the job folders below the working folder, creating and
// opening jobs, and a summary of the loaded job.

#include "Form.Main.h"
#include "Obj.nStringList.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class TnHtmlLabel;

class TFormJob final : public TnScreenForm {
public:
  static inline const QString kCaption = QStringLiteral("Select and create jobs");

  TFormJob(TFormMain &AFormMain, QWidget *AParent);
  ~TFormJob() override;

  void Prepare(TMatJob &AMatJob) override;
  void UpdateGUI() override;
  void Shown() override { Refresh(); }
  // The working folder may have changed: the loaded job stays selected while it lies in it.
  void SettingsChanged() override;

  // Lists the sub-folders of the working folder (creating it when missing)
  // and selects ASelectJob (exact spelling) when listed.
  void FillJobList(const QString &ASelectJob);
  const TnStringList &JobList() const { return FJobList; }
  // Lists the folders again (made or removed outside the program meanwhile),
  // keeping the loaded job selected.
  void Refresh();
  // What a click on a row does: asks to create a job in a folder without
  // job file, then loads the job. False when the selection was refused.
  bool SelectRow(int ARow);
  int SelectedRow() const { return FCurrentRow; }
  void ButtonJobNewClick();
  // Brings the rows of each album of the job's table together and saves it.
  void GroupByAlbumClick();
  // The job information in mark-up.
  QString JobInfoHtml() const;

private:
  // On the first showing: the job opened last, when its folder still holds a job.
  void SelectLastJob();
  // The folder name of the loaded job; empty without one.
  QString LoadedJobName() const;
  bool AllowSelect(int ARow);
  void SelectionChanged();
  void SetGridRow(int ARow);
  void ShowError(const QString &AMessage);

  TMatJob *FMatJob = nullptr;
  QTableWidget *FGridJobs = nullptr;
  QPushButton *FButtonJobNew = nullptr;
  QPushButton *FButtonGroupByAlbum = nullptr;
  TnHtmlLabel *FTextJobInfo = nullptr;
  TnStringList FJobList;
  int FCurrentRow = -1;
  bool FSelecting = false;
};
