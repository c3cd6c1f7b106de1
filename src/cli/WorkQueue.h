#pragma once
// The programs' way of spreading many independent files over every core while printing as if
// they were handled one at a time, in the order given.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane {

// A run over many files allocates and frees buffers of a few hundred kilobytes to a few megabytes
// for every file. By default glibc maps each such buffer afresh and unmaps it when freed, so every
// file pays again for the kernel zeroing its pages (a third of a glTF export's time). Keeping them
// in the heap for reuse costs nothing more than the run's largest file at once.
inline void ReuseFreedBuffers() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc takes; larger buffers are mapped
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// Ends the program with status once all it printed is out, without freeing what it holds: after a
// run over a raw folder its caches (folder listings, the descriptors read, thousands of names)
// took milliseconds to free one by one, and the system takes them back whole. Builds that look
// for leaks end the usual way, so that their check still runs.
#if defined(__has_feature) // Clang names its sanitizers so, GCC with macros
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVANE_LEAK_CHECKED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_LEAK_CHECKED_BUILD 1
#endif
[[noreturn]] inline void ExitAtOnce(int status) {
    std::fflush(nullptr);
#if defined(CORVANE_LEAK_CHECKED_BUILD)
    std::exit(status);
#else
    std::_Exit(status);
#endif
}

// Groups jobs that touch a common name (an output file, say): the chain of each job, given as
// the index of the first job of its chain. Jobs that share a name through other jobs share a
// chain too.
inline std::vector<size_t> ChainsSharingNames(const std::vector<std::vector<std::string>>& namesOfJob) {
    std::vector<size_t> leader(namesOfJob.size());
    std::iota(leader.begin(), leader.end(), size_t{0});
    auto find = [&](size_t i) {
        while (leader[i] != i)
            i = leader[i] = leader[leader[i]];
        return i;
    };
    std::map<std::string, size_t> firstJobOf;
    for (size_t job = 0; job < namesOfJob.size(); ++job) {
        for (const std::string& name : namesOfJob[job]) {
            auto [it, added] = firstJobOf.emplace(name, job);
            if (added) continue;
            size_t a = find(it->second), b = find(job);
            if (a != b) leader[std::max(a, b)] = std::min(a, b); // the earliest job leads
        }
    }
    for (size_t job = 0; job < leader.size(); ++job)
        leader[job] = find(job);
    return leader;
}

// Every core, or CORVANE_THREADS threads when that is set (to compare one thread with several).
inline size_t WorkerThreads() {
    size_t threads = std::thread::hardware_concurrency();
    if (const char* wanted = std::getenv("CORVANE_THREADS")) threads = std::strtoul(wanted, nullptr, 10);
    return std::clamp<size_t>(threads, 1, 64);
}

// The order in which the jobs of one chain run: as given, or from the last to the first (for
// jobs that skip what a later job has done already).
enum class ChainOrder { AsGiven, LastFirst };

// Runs work(i) for every job i on all cores; jobs of one chain run one after another in the
// chain's order, on one thread. finished(i) is called on the calling thread for every job in
// index order, once the job and every job before it are done; progress(done) after finished
// calls, at most ten times a second and once at the end (the place to flush what finished
// printed). The calling thread works too, handing finished jobs over between its own, so that
// thousands of small jobs cost no thread switches.
inline void RunInOrder(size_t count, const std::vector<size_t>& chainOf, ChainOrder order,
                       const std::function<void(size_t)>& work, const std::function<void(size_t)>& finished,
                       const std::function<void(size_t)>& progress = {}) {
    std::vector<std::vector<size_t>> chains;
    std::vector<size_t> chainIndex(count, 0);
    for (size_t job = 0; job < count; ++job) {
        const size_t leader = chainOf.empty() ? job : chainOf[job];
        if (leader == job) {
            chainIndex[job] = chains.size();
            chains.emplace_back();
        } else {
            chainIndex[job] = chainIndex[leader];
        }
        chains[chainIndex[job]].push_back(job);
    }
    if (order == ChainOrder::LastFirst)
        for (std::vector<size_t>& chain : chains)
            std::reverse(chain.begin(), chain.end());

    constexpr size_t kNobody = static_cast<size_t>(-1);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> done(count, 0);
    size_t doneCount = 0;
    size_t nextChain = 0;
    size_t awaited = kNobody; // the job the calling thread sleeps for, once it has no work left

    size_t handed = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    // On the calling thread: hands over the jobs done in order, after waiting a while for the
    // next one when asked to.
    auto handOver = [&](bool wait) {
        std::unique_lock guard(lock);
        if (wait) {
            awaited = handed;
            changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return done[handed] != 0; });
            awaited = kNobody;
        }
        const size_t doneNow = doneCount;
        size_t last = handed;
        while (last < count && done[last])
            ++last;
        guard.unlock();
        for (; handed < last; ++handed)
            finished(handed);
        const auto now = std::chrono::steady_clock::now();
        if (progress && (handed == count || now - lastProgress >= std::chrono::milliseconds(100))) {
            lastProgress = now;
            progress(doneNow);
        }
    };
    auto runChains = [&](bool callingThread) {
        for (;;) {
            size_t chain;
            {
                std::lock_guard guard(lock);
                if (nextChain == chains.size()) return;
                chain = nextChain++;
            }
            for (size_t job : chains[chain]) {
                work(job);
                bool wake;
                {
                    std::lock_guard guard(lock);
                    done[job] = 1;
                    ++doneCount;
                    wake = job == awaited;
                }
                if (wake) changed.notify_one();
                if (callingThread) handOver(false);
            }
        }
    };

    std::vector<std::thread> pool;
    for (size_t t = 1; t < std::min(WorkerThreads(), chains.size()); ++t)
        pool.emplace_back(runChains, false);
    runChains(true);
    while (handed < count)
        handOver(true);
    for (std::thread& t : pool)
        t.join();
}

} // namespace corvane
