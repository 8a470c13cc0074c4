// The native bridge's cost: a warm call by the bridge's convention (class looked up and an instance
// made with its no-argument constructor on every call, arguments converted, texts through UTF-16)
// beside the same call written directly against JNI with the class and method looked up once.
// The first call's cost (loading and starting the JVM) is measured once per process by
// first_call.sh, which runs `bench_bridge --first-call` several times beside the JDK's own launcher.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/bridge/java_bridge.h"
#include "engine/bridge/java_strings.h"
#include "engine/bridge/java_vm.h"

namespace {

constexpr std::string_view kProbe = "benchprobe/BenchProbe";

void Prepare() {
  static const bool ready = [] {
    nuvo::JavaVm::SetClassPath(BENCH_PROBE_JAR);
    nuvo::JavaBridge::Call(kProbe, "pay", 1.0, 2.0, 3);
    return true;
  }();
  (void)ready;
}

void BM_BridgeCallDoubleDoubleInt(benchmark::State& state) {
  Prepare();
  for (auto _ : state) nuvo::JavaBridge::Call(kProbe, "pay", 12.5, 125.0, 3);
}
BENCHMARK(BM_BridgeCallDoubleDoubleInt);

void BM_DirectJniCallDoubleDoubleInt(benchmark::State& state) {
  Prepare();
  JNIEnv& env = nuvo::JavaVm::Env();
  jclass type = static_cast<jclass>(env.NewGlobalRef(env.FindClass("benchprobe/BenchProbe")));
  jmethodID pay = env.GetStaticMethodID(type, "pay", "(DDI)V");
  for (auto _ : state) env.CallStaticVoidMethod(type, pay, 12.5, 125.0, 3);
  env.DeleteGlobalRef(type);
}
BENCHMARK(BM_DirectJniCallDoubleDoubleInt);

const std::string kText = "登录成功 😀 order-20240101-0001";

void BM_BridgeEchoText(benchmark::State& state) {
  Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(nuvo::JavaBridge::CallText(kProbe, "echo", kText));
}
BENCHMARK(BM_BridgeEchoText);

// JNI's own string functions (modified UTF-8: right for this text's Chinese, wrong for its emoji).
void BM_DirectJniEchoText(benchmark::State& state) {
  Prepare();
  JNIEnv& env = nuvo::JavaVm::Env();
  jclass type = static_cast<jclass>(env.NewGlobalRef(env.FindClass("benchprobe/BenchProbe")));
  jmethodID echo = env.GetStaticMethodID(type, "echo", "(Ljava/lang/String;)Ljava/lang/String;");
  for (auto _ : state) {
    jstring in = env.NewStringUTF(kText.c_str());
    auto out = static_cast<jstring>(env.CallStaticObjectMethod(type, echo, in));
    const char* chars = env.GetStringUTFChars(out, nullptr);
    std::string copy(chars);
    env.ReleaseStringUTFChars(out, chars);
    env.DeleteLocalRef(out);
    env.DeleteLocalRef(in);
    benchmark::DoNotOptimize(copy);
  }
  env.DeleteGlobalRef(type);
}
BENCHMARK(BM_DirectJniEchoText);

// One process, one first call: the JVM library loaded, the VM started, the class found and called.
int FirstCall() {
  nuvo::JavaVm::SetClassPath(BENCH_PROBE_JAR);
  const auto start = std::chrono::steady_clock::now();
  nuvo::JavaBridge::Call(kProbe, "pay", 12.5, 125.0, 3);
  const auto first = std::chrono::steady_clock::now();
  nuvo::JavaBridge::Call(kProbe, "pay", 12.5, 125.0, 3);
  const auto second = std::chrono::steady_clock::now();
  std::printf("first_call_ms %.3f second_call_us %.1f\n",
              std::chrono::duration<double, std::milli>(first - start).count(),
              std::chrono::duration<double, std::micro>(second - first).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--first-call") == 0) return FirstCall();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
