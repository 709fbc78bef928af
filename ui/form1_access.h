// The window's private parts, as its tests, the activity benchmark and the
// screenshot demo reach them: one friend of TForm1 for all of them, so that
// the window names only one.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "transform/folder_list.h"
#include "transform/run_engine.h"
#include "ui/form1.h"
#include "ui/line_views.h"

namespace morwick {

struct TForm1Access {
  static RunObserver& Observer(TForm1& form) { return form; }
  static ActivityLogModel& Activity(TForm1& form) { return *form.activity_model_; }
  // The lines held, newest first (held-back ones handed to the view first).
  static QStringList ActivityLines(TForm1& form) { return form.activity_model_->Lines(); }
  static void FlushActivity(TForm1& form) { form.activity_model_->Flush(); }
  // What the run-state timer does at each of its ticks.
  static void ShowRunProgress(TForm1& form) { form.ShowRunProgress(); }
  static bool StopFlag(const TForm1& form) { return form.FStopWorkFlag.Requested(); }
  static std::optional<std::u16string> PickFolder(TForm1& form) { return form.PickFolder(); }
  static void AddPickedFolder(TForm1& form, const std::u16string& path) {
    form.AddPickedFolder(path);
  }
  static const TargetFolderList& Folders(const TForm1& form) { return form.Folders(); }
  // The transform run without its question.
  static void StartWork(TForm1& form) { form.StartWork(); }
};

}  // namespace morwick
