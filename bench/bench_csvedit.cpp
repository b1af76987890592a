// The CSV editor over a job's table of 20,000 rows, as the preview screen
// opens it: the time from opening the editor to the first painted table, and
// the time "Save changes and close" takes to write the table back into the
// job. Medians of a few runs.
//
// Usage: bench_csvedit [rows] [runs]   (QT_QPA_PLATFORM=offscreen)

#include "BenchSupport.h"
#include "Form.CsvEdit.h"
#include "Obj.CsvList.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.nStringList.h"
#include "ToolObj.nDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace benchsupport;

namespace {

// A photographer's table: albums of 25 people, two photos each, the columns a
// platform import writes.
QString MakeTable(int ARows) {
  QString text = QStringLiteral("photo,photo_id,album,Type,Access Code,Firstname,Lastname,Barcode,Email\r\n");
  for (int r = 0; r < ARows; ++r) {
    const int person = r / 2;
    text += QStringLiteral("IMG_%1.jpg,%2,Class %3,individual,AC%4,First%4,Lastname%4,%5,parent%4@example.org\r\n")
                .arg(r, 6, 10, QLatin1Char('0'))
                .arg(100000 + r)
                .arg(person / 25)
                .arg(person)
                .arg(900000000 + person);
  }
  return text;
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  QTemporaryDir docs;
  TMatJob job;
  TJobService::NewJob(job, docs.path(), QStringLiteral("Bench"));
  job.CsvList.LoadFromString(MakeTable(rows));
  job.SaveCsvFile();

  QWidget main;
  main.resize(1280, 720);
  main.show();
  TnDlg dlg(&main);
  TnDlgAnswers answers;
  dlg.SetAnswerProvider(answers.Provider());

  std::vector<double> open, save;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer clock;
    clock.start();
    // As the preview screen does it.
    TFormCsvEdit editor(&main);
    editor.Init(dlg);
    editor.SetMode(TCsvEditMode::NoFileMenu);
    TnStringList lines;
    job.CsvList.SaveToStringList(lines);
    editor.LoadCSVFromStringList(lines);
    editor.SelectRow(rows / 2);
    answers.Push([&](TnDlgPrompt &APrompt) {
      editor.Grid().viewport()->repaint();
      open.push_back(clock.nsecsElapsed() / 1e6);
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    const std::unique_ptr<TnDlg> show = TnDlg::CreateDlg(dlg);
    const bool ok = show->Msg(QStringLiteral("Edit csv data|"))
                        .ButtonOK(QStringLiteral("Save changes and close"), 180)
                        .ButtonCancel(QStringLiteral("Discard changes and close"), 180)
                        .Embed(editor.Layout(), 1, 1, 1, 1)
                        .SizeToMainForm(100)
                        .AllowResize()
                        .Show();
    if (!ok) {
      std::fprintf(stderr, "the editor did not close with OK\n");
      return 1;
    }
    clock.restart();
    TnStringList edited;
    editor.SaveCSVToStringList(edited);
    job.CsvList.LoadFromStringList(edited);
    job.SaveCsvFile();
    save.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::printf("CSV editor over %d rows, %d runs: open to first painted table median %.1f ms (min %.1f, max %.1f); "
              "save into the job median %.1f ms (min %.1f, max %.1f)\n",
              rows, runs, Median(open), Percentile(open, 0), Percentile(open, 1), Median(save), Percentile(save, 0),
              Percentile(save, 1));
  return 0;
}
