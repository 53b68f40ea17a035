#include "protocol/background_work.h"

#include <utility>

namespace tarvo {
namespace {

// What the body of a run with progress talks to: the owner's notice for what
// is shown, the run's own stop for the cancel, and a note of the last step
// for the outcome.
class RunNotice : public ProgressNotice {
 public:
  RunNotice(ProgressNotice& shown, std::stop_token stop) : shown_(shown), stop_(std::move(stop)) {}

  void Show(NoticeText text) override { shown_.Show(text); }
  void Step(int done, int total) override {
    last_step_ = done;
    total_ = total;
    shown_.Step(done, total);
  }
  void Hide() override { shown_.Hide(); }
  // Without it a window's operation waiting for another program's lock would
  // go on saying it reads.
  void ShowWaiting(std::string_view program, int pid) override { shown_.ShowWaiting(program, pid); }
  std::stop_token CancelToken() const override { return stop_; }

  int LastStep() const { return last_step_; }
  int Total() const { return total_; }

 private:
  ProgressNotice& shown_;
  std::stop_token stop_;
  int last_step_ = 0;
  int total_ = 0;
};

}  // namespace

BackgroundWork::~BackgroundWork() {
  RequestStop();
  Join();
}

bool BackgroundWork::Start(Body body, EndHandler on_end) {
  if (running_.load()) {
    return false;
  }
  Join();
  result_ = -1;
  last_step_ = 0;
  total_ = 0;
  stop_ = std::stop_source();
  running_.store(true);
  thread_ =
      std::jthread([this, stop = stop_.get_token(), body = std::move(body), on_end = std::move(on_end)] {
        result_ = body(stop);
        running_.store(false);
        if (on_end) {
          on_end();
        }
      });
  return true;
}

bool BackgroundWork::Start(ProgressNotice& notice, NoticeBody body, EndHandler on_end) {
  return Start(
      [this, &notice, body = std::move(body)](std::stop_token stop) {
        RunNotice run_notice(notice, std::move(stop));
        const int result = body(run_notice);
        last_step_ = run_notice.LastStep();
        total_ = run_notice.Total();
        return result;
      },
      std::move(on_end));
}

void BackgroundWork::Join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

RunOutcome BackgroundWork::Outcome() const {
  return MakeRunOutcome(result_, StopRequested(), last_step_, total_);
}

}  // namespace tarvo
