/*
 * Reads a command's output options into one choice, names the form that follows from it, and
 * delivers the finished text to a file or to PrintOut. ReadOutputChoice has to succeed before the
 * choice is used.
 */
#include "tools/tarvoctl/output_choice.h"

#include <cstdint>
#include <span>

#include "common/output_file.h"
#include "tools/tarvoctl/console.h"

namespace tarvo::ctl {

int ReadOutputChoice(const CommandArguments& arguments, OutputChoice& choice) {
  const std::string error =
      ParseOutputChoice(arguments.Value("--format"), arguments.Value("--output"), choice);
  if (!error.empty()) {
    return UsageError(error);
  }
  if (choice.prometheus && arguments.Has("--json")) {
    return UsageError("--json and --format prometheus are two outputs; choose one");
  }
  return kExitOk;
}

OutputForm ChosenForm(const CommandArguments& arguments) {
  return arguments.Has("--json") ? OutputForm::kJson : OutputForm::kText;
}

OutputForm ChosenForm(const CommandArguments& arguments, const OutputChoice& choice) {
  // Prometheus is asked first, but it hides no --json: ReadOutputChoice has already refused the
  // two together.
  return choice.prometheus ? OutputForm::kPrometheus : ChosenForm(arguments);
}

bool DeliverOutput(const OutputChoice& choice, const std::string& text) {
  if (!choice.file) {
    PrintOut(text);
    return true;
  }
  // Views the text's own bytes without a copy, so the text must stay unchanged until the save
  // returns.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (const std::string failure = common::SaveOutputFile(*choice.file, std::span(bytes, text.size()));
      !failure.empty()) {
    PrintError(failure);
    return false;
  }
  return true;
}

}  // namespace tarvo::ctl
