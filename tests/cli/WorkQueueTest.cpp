#include "cli/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

using namespace corvane;

namespace {

// Sets CORVANE_THREADS for the life of the object.
class Threads {
  public:
    explicit Threads(int count) { setenv("CORVANE_THREADS", std::to_string(count).c_str(), 1); }
    ~Threads() { unsetenv("CORVANE_THREADS"); }
};

} // namespace

TEST(WorkQueue, HandsOverEveryJobOnceInOrderWhateverOrderTheyEndIn) {
    // Jobs of uneven length end out of order; chains of jobs sharing a name run in their
    // chain's order, never at once; the calling thread sees each job once, in index order.
    constexpr size_t kJobs = 400;
    std::vector<std::vector<std::string>> names(kJobs);
    for (size_t i = 0; i < kJobs; ++i)
        names[i] = {"own" + std::to_string(i)};
    for (size_t i = 0; i < kJobs; i += 10)
        names[i].push_back("shared");
    names[3].push_back("pair");
    names[257].push_back("pair");
    const std::vector<size_t> chains = ChainsSharingNames(names);
    EXPECT_EQ(chains[10], 0u); // a chain is led by its first job
    EXPECT_EQ(chains[257], 3u);
    EXPECT_EQ(chains[5], 5u);

    for (const int threads : {1, 2, 4})
        for (const ChainOrder order : {ChainOrder::AsGiven, ChainOrder::LastFirst}) {
            Threads setting(threads);
            std::mt19937 random(threads);
            std::vector<int> pause(kJobs);
            for (int& p : pause)
                p = int(random() % 200);
            std::vector<std::atomic<int>> runs(kJobs);
            std::vector<std::atomic<long>> ended(kJobs);
            std::atomic<long> clock{0};
            std::atomic<int> running10{0};
            bool overlapped = false;
            std::vector<size_t> handed;
            std::thread::id caller = std::this_thread::get_id();
            bool offThread = false;
            size_t lastProgress = 0;
            RunInOrder(
                kJobs, chains, order,
                [&](size_t i) {
                    const bool tenth = i % 10 == 0;
                    if (tenth && running10++ > 0) overlapped = true;
                    std::this_thread::sleep_for(std::chrono::microseconds(pause[i]));
                    if (tenth) --running10;
                    ++runs[i];
                    ended[i] = clock++;
                },
                [&](size_t i) {
                    offThread = offThread || std::this_thread::get_id() != caller;
                    EXPECT_EQ(runs[i].load(), 1) << i;
                    handed.push_back(i);
                },
                [&](size_t done) { lastProgress = done; });
            ASSERT_EQ(handed.size(), kJobs) << threads;
            for (size_t i = 0; i < kJobs; ++i)
                EXPECT_EQ(handed[i], i);
            EXPECT_FALSE(offThread);
            EXPECT_FALSE(overlapped) << "jobs of one chain ran at once";
            EXPECT_EQ(lastProgress, kJobs);
            // Within the chain of the tenths, the order asked for.
            for (size_t i = 10; i + 10 < kJobs; i += 10)
                if (order == ChainOrder::AsGiven)
                    EXPECT_LT(ended[i], ended[i + 10]);
                else
                    EXPECT_GT(ended[i], ended[i + 10]);
        }
}
