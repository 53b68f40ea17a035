// Cost of turning command texts into frames and of unstuffing answers: the
// device link does both for every one of the 56 steps of a preset exchange.
#include <vector>

#include <benchmark/benchmark.h>

#include "protocol/frame.h"
#include "protocol/messages.h"

namespace {

using tarvo::protocol::FrameBuffer;

void BM_BuildFrameReadParameter(benchmark::State& state) {
  FrameBuffer buffer;
  const std::string text = tarvo::protocol::ReadParameterLong(0x70, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.BuildFrame(text));
  }
}
BENCHMARK(BM_BuildFrameReadParameter);

void BM_BuildFrameWriteFloat(benchmark::State& state) {
  FrameBuffer buffer;
  const std::string text = tarvo::protocol::WriteFloatLong(0x30, 1, 40.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.BuildFrame(text));
  }
}
BENCHMARK(BM_BuildFrameWriteFloat);

// Worst case: every message byte needs an escape.
void BM_BuildFrameLongestStuffed(benchmark::State& state) {
  FrameBuffer buffer;
  std::string text;
  for (int i = 0; i < 255; ++i) {
    text += "ff,";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.BuildFrame(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 255);
}
BENCHMARK(BM_BuildFrameLongestStuffed);

void BM_UnstuffAnswer(benchmark::State& state) {
  FrameBuffer builder;
  builder.BuildFrame("2d,08,4d,49,30,05,fd,fe,ff,3f,00,00");
  const std::vector<uint8_t> wire(builder.Wire().begin(), builder.Wire().end());
  std::vector<uint8_t> work(wire.size());
  for (auto _ : state) {
    work = wire;
    benchmark::DoNotOptimize(tarvo::protocol::UnstuffFrame(work, work.size()));
  }
}
BENCHMARK(BM_UnstuffAnswer);

}  // namespace
