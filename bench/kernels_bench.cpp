// Throughput of each kernel on each input shape, of its decoding (KERNEL/SHAPE), of its finder
// of special bytes (KERNEL/find/SHAPE, which scans the whole text: it holds no special byte but
// the "=" at its end) and of its plain decoding (KERNEL/plain/SHAPE, the text before that "="):
// the counter GB is in GB/s (10^9 bytes a second) of Base64 text, by CPU time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EncdDecd/decoder.h"
#include "extract/pass/sizes.h"
#include "shapes.h"

namespace {

using b64pdf::base64::Decoder;
using b64pdf::base64::KernelInfo;

// The chunk that a release build reads at a time: text and decoded bytes stay in L2 as they do
// there.
constexpr std::size_t kTextSize = b64pdf::kFullSizes.chunk;

void CountText(benchmark::State& state, const std::string& text) {
    state.counters["GB"] = benchmark::Counter(static_cast<double>(text.size()) * 1e-9,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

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
    CountText(state, text);
}

void FindSpecial(benchmark::State& state, const KernelInfo& kernel,
                 const b64pdf::bench::Shape& shape) {
    const std::string text = b64pdf::bench::MakeText(shape, kTextSize);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t special = kernel.findSpecial(in, text.size());
    if (text.size() - special > 4) {
        state.SkipWithError("the text holds a special byte before its end");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kernel.findSpecial(in, text.size()));
    CountText(state, text);
}

void DecodePlain(benchmark::State& state, const KernelInfo& kernel,
                 const b64pdf::bench::Shape& shape) {
    const std::string text = b64pdf::bench::MakeText(shape, kTextSize);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t plain = kernel.findSpecial(in, text.size());
    std::vector<std::uint8_t> out(Decoder::OutputBound(plain));
    for (auto _ : state) {
        b64pdf::base64::Carry carry;
        const std::size_t got = kernel.decodePlain(in, plain, out.data(), carry);
        if (got == b64pdf::base64::kNotPlain) {
            state.SkipWithError("the plain decoder refused plain text");
            return;
        }
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
    }
    CountText(state, text);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& kernel : b64pdf::base64::Kernels()) {
        if (!kernel.supported()) continue;
        for (const auto& shape : b64pdf::bench::kShapes) {
            const std::string name = std::string(kernel.name) + "/" + std::string(shape.name);
            benchmark::RegisterBenchmark(name.c_str(), DecodeText, kernel, shape);
            const std::string find = std::string(kernel.name) + "/find/" + std::string(shape.name);
            benchmark::RegisterBenchmark(find.c_str(), FindSpecial, kernel, shape);
            const std::string plain =
                std::string(kernel.name) + "/plain/" + std::string(shape.name);
            benchmark::RegisterBenchmark(plain.c_str(), DecodePlain, kernel, shape);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
