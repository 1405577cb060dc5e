// Decoding throughput of each kernel on each input shape: the counter GB is in GB/s (10^9 bytes
// a second) of Base64 text, by CPU time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EncdDecd/decoder.h"
#include "shapes.h"

namespace {

using b64pdf::base64::Decoder;
using b64pdf::base64::KernelInfo;

// The chunk that extraction reads at a time: text and decoded bytes stay in L2 as they do there.
constexpr std::size_t kTextSize = 256 << 10;

void DecodeText(benchmark::State& state, const KernelInfo& kernel,
                const b64pdf::bench::Shape& shape) {
    const std::string text = b64pdf::bench::MakeText(shape, kTextSize);
    std::vector<std::uint8_t> out(Decoder::OutputBound(text.size()));
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    for (auto _ : state) {
        Decoder decoder(0, kernel.decode);
        benchmark::DoNotOptimize(decoder.Update(in, text.size(), out.data()));
        benchmark::ClobberMemory();
    }
    state.counters["GB"] = benchmark::Counter(static_cast<double>(text.size()) * 1e-9,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& kernel : b64pdf::base64::Kernels()) {
        if (!kernel.supported()) continue;
        for (const auto& shape : b64pdf::bench::kShapes) {
            const std::string name = std::string(kernel.name) + "/" + std::string(shape.name);
            benchmark::RegisterBenchmark(name.c_str(), DecodeText, kernel, shape);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
