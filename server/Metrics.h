// What the HTTP layer counts, written in Prometheus's text format for a scraper.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zvserver {

class Metrics {
public:
    // An answer sent: its route, its status, and whether the store caused it (a 5xx answer
    // whose sentence is about the database).
    void answered(const std::string& route, int status, bool databaseError);
    // A submission handed to the checks' pool (+1) and its answer (checkDone).
    void checkWaiting(int change);
    void checkDone(double seconds);
    void connections(std::size_t open);

    std::string text() const;

private:
    static constexpr std::array<double, 11> kBounds = {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::array<std::uint64_t, kBounds.size()> buckets_{};
    std::uint64_t checks_ = 0;
    double checkSeconds_ = 0;
    std::int64_t waiting_ = 0;
    std::size_t open_ = 0;
    std::uint64_t databaseErrors_ = 0;
};

}  // namespace zvserver
