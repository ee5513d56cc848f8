/*
 * Counts answers, checks, connections and database errors, and writes them out as Prometheus text.
 * One mutex guards all the counters, so threads may report at any time and text sees them at a
 * single moment.
 */
#include "Metrics.h"

#include <sstream>

namespace zvserver {

void Metrics::answered(const std::string& route, int status, bool databaseError) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{route, status}];
    // The bool adds 1 or 0.
    databaseErrors_ += databaseError;
}

void Metrics::checkWaiting(int change) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ += change;
}

void Metrics::checkDone(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes back the +1 given to checkWaiting, so each checkDone needs one such call before it or
    // the gauge drifts.
    --waiting_;
    ++checks_;
    checkSeconds_ += seconds;
    // Buckets are cumulative, as Prometheus expects: a check of 0.3 s counts in 0.5 and all six
    // bounds from there up. One of 40 s counts in none, only in +Inf, which is checks_.
    for (std::size_t i = 0; i < kBounds.size(); ++i)
        buckets_[i] += seconds <= kBounds[i];
}

void Metrics::connections(std::size_t open) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The number open now, not a change as in checkWaiting.
    open_ = open;
}

std::string Metrics::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostringstream out;
    out << "# HELP zolga_http_requests_total Answers sent, by route and status.\n"
           "# TYPE zolga_http_requests_total counter\n";
    // The route is written as it is, so it must hold no quote, backslash or line break.
    for (const auto& [key, count] : requests_)
        out << "zolga_http_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << count
            << "\n";
    out << "# HELP zolga_verification_seconds Time of a submission's call into the check, waiting for a checker included.\n"
           "# TYPE zolga_verification_seconds histogram\n";
    for (std::size_t i = 0; i < kBounds.size(); ++i)
        out << "zolga_verification_seconds_bucket{le=\"" << kBounds[i] << "\"} " << buckets_[i] << "\n";
    out << "zolga_verification_seconds_bucket{le=\"+Inf\"} " << checks_ << "\n"
        << "zolga_verification_seconds_sum " << checkSeconds_ << "\n"
        << "zolga_verification_seconds_count " << checks_ << "\n"
        << "# HELP zolga_checks_waiting Submissions received and not yet answered.\n"
           "# TYPE zolga_checks_waiting gauge\n"
        << "zolga_checks_waiting " << waiting_ << "\n"
        << "# HELP zolga_open_connections Client connections open now.\n"
           "# TYPE zolga_open_connections gauge\n"
        << "zolga_open_connections " << open_ << "\n"
        << "# HELP zolga_database_errors_total Answers of 5xx the score database caused.\n"
           "# TYPE zolga_database_errors_total counter\n"
        << "zolga_database_errors_total " << databaseErrors_ << "\n";
    return out.str();
}

}  // namespace zvserver
