// The cloud study browser's view model with a QIDO-RS reply of 5,000 studies from the loopback
// cloud: the time from the query to the sorted rows, then one sort change and one search keystroke.
// Prints cloud_load_ms, cloud_sort_ms and cloud_search_ms last.
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CloudPeerEnvironment.h"
#include "tests/support/RecordingLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// The reply size, and the row count the query must give before any time is printed.
constexpr int studyCount = 5000;

QByteArray reply()
{
    // Both lists hold eight entries, matching the bounded(8) draws below that pick from them.
    static const char* const modalities[] = {"CT", "MR", "DX", "US", "MG", "PT", "NM", "XA"};
    static const char* const families[] = {"Doe", "Moreno", "Okafor", "Lindqvist", "Nakamura", "Schmidt", "Rossi", "Kowalski"};
    // A fixed seed gives the same reply on every run, so times from different runs meet the same
    // data.
    QRandomGenerator random(7);
    QByteArray body = "[";
    for (int i = 0; i < studyCount; ++i) {
        if (i > 0)
            body += ',';
        // Each part always has a fixed number of digits, so no padding is needed: a draw of 3, 1
        // and 5 gives "2023" + "11" + "15" = "20231115".
        const QByteArray date = QByteArray::number(2020 + random.bounded(7)) + QByteArray::number(10 + random.bounded(3)) +
                                QByteArray::number(10 + random.bounded(18));
        // The index i keeps each study's UID, patient name suffix, patient ID and accession
        // distinct; only family, description, modality, date and count come from the generator.
        body += R"({"0020000D":{"vr":"UI","Value":["1.2.826.0.1.3680043.10.9.)" + QByteArray::number(i) +
                R"("]},"00100010":{"vr":"PN","Value":[{"Alphabetic":")" + QByteArray(families[random.bounded(8)]) + "^P" +
                QByteArray::number(i) + R"("}]},"00100020":{"vr":"LO","Value":["ID-)" + QByteArray::number(100000 + i) +
                R"("]},"00081030":{"vr":"LO","Value":["Study )" + QByteArray::number(random.bounded(900)) +
                R"("]},"00080060":{"vr":"CS","Value":[")" + QByteArray(modalities[random.bounded(8)]) +
                R"("]},"00080020":{"vr":"DA","Value":[")" + date + R"("]},"00080030":{"vr":"TM","Value":["101500"]},)"
                R"("00080050":{"vr":"SH","Value":["ACC)" + QByteArray::number(i) +
                R"("]},"00201208":{"vr":"IS","Value":[)" + QByteArray::number(random.bounded(2000)) + "]}}";
    }
    // The opening "[" and the comma before each study after the first make the body one JSON
    // array.
    return body + "]";
}

// nsecsElapsed keeps fractions of a millisecond: 2,500,000 ns gives 2.5.
double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    CloudPeerEnvironment cloud(CloudPeerEnvironment::Peer::testServer);
    cloud.SetUp();
    NetworkSettings::setToken(QStringLiteral("bench-token"));
    // Every request the model sends gets this same reply, so it must be set before the query runs.
    CloudPeerEnvironment::server().setDefaultReply(ScriptedReply::dicomJson(200, reply()));

    RecordingLogger logger;
    BrivelCloudQidoStudyTableViewModel model(logger, {}, [] { return QStringLiteral("bench-device"); });
    // awaitTask blocks until the query finishes, so this time runs from the query to the model's
    // rows.
    const double load = millisecondsOf([&] { awaitTask(model.runQuery(QStringLiteral("manual_query_button"))); });
    // A failed or short reply ends with exit code 1 before any timing is printed.
    if (model.lastError() || model.allRows().size() != studyCount) {
        std::fprintf(stderr, "the query gave %lld rows: %s\n", static_cast<long long>(model.allRows().size()),
                     qPrintable(model.lastError().value_or(QString())));
        return 1;
    }
    const double sort = millisecondsOf(
        [&] { model.setSortOrder({{BrivelCloudQidoStudyTableViewModel::Field::patientName, Qt::AscendingOrder}}); });
    // Runs after the sort change, so the search is timed with that order in place.
    const double search = millisecondsOf([&] { model.setSearchText(QStringLiteral("do")); });
    // The filtered count is printed beside the times, so a change in what the search matches shows
    // up.
    std::printf("rows=%lld filtered_after_search=%lld\n", static_cast<long long>(model.allRows().size()),
                static_cast<long long>(model.filteredRows().size()));
    std::printf("cloud_load_ms=%.1f\ncloud_sort_ms=%.1f\ncloud_search_ms=%.1f\n", load, sort, search);
    cloud.TearDown();
    return 0;
}
