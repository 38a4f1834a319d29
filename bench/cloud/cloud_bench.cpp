// The cloud mirror on a large tree: 100,000 leaves (about 10 MB of JSON) mirrored through an
// event stream from the loopback cloud, then 1,000 small puts and patches. Prints the initial
// put and each small event (median, p99), both for the mirror's own work (reading the event
// and applying it) and end to end (from a write sent to the tree it publishes).
#include "cloud_server.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/stream/fb_stream.h"
#include "services/sync/stream/tree_mirror.h"
#include "wait_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

using mireld::Value;
using mireld::ValueMap;

namespace {

// The product of these three counts is the leaf count printed at start. Changing any one of them
// scales the initial put in proportion.
constexpr int kDevices = 10, kSales = 1000, kFields = 10;  // 100,000 leaves

// Each leaf text names its own field, sale and till, so no two leaves are equal.
Value bigTree() {
    ValueMap sales;
    for (int d = 0; d < kDevices; ++d) {
        ValueMap device;
        for (int s = 0; s < kSales; ++s) {
            ValueMap sale;
            for (int f = 0; f < kFields; ++f)
                sale.insert(QStringLiteral("f%1").arg(f), QStringLiteral("value %1 of sale %2 on till %3, a line of text as long as a product name and its price").arg(f).arg(s).arg(d));
            device.insert(QStringLiteral("s%1").arg(s), Value(std::move(sale)));
        }
        sales.insert(QStringLiteral("D%1").arg(d), Value(std::move(device)));
    }
    return Value(ValueMap{{QStringLiteral("sales"), Value(std::move(sales))}});
}

struct Figures {
    double median, p99;
};

// Sorts its own copy and picks the upper-middle element as the median and floor(0.99 n), capped at
// the last index, as p99. With 1,000 timings these are indexes 500 and 990, and with 5 they are 2
// and 4. Callers always pass at least one timing.
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))]};
}

// An event line's data as the stream reads it, and the path and value of event i.
QByteArray eventData(int i, QString& path, Value& data, bool& isPatch) {
    // Event i picks till i mod 10, sale 7i mod 1000, and alternates between a put and a patch. For
    // example, i = 3 patches /sales/D3 with key s21/f1, and i = 4 puts at /sales/D4/s28/f0. Either
    // way, one existing leaf changes, so small events stay small on the 100,000-leaf tree.
    const int d = i % kDevices, s = (i * 7) % kSales;
    isPatch = i % 2 == 1;
    if (isPatch) {
        path = QStringLiteral("/sales/D%1").arg(d);
        data = Value(ValueMap{{QStringLiteral("s%1/f1").arg(s), QStringLiteral("patched %1").arg(i)}});
    } else {
        path = QStringLiteral("/sales/D%1/s%2/f0").arg(d).arg(s);
        data = Value(QStringLiteral("put %1").arg(i));
    }
    // The serialized {path, data} object is the line that the mirror's timed read parses. The
    // end-to-end part ignores these bytes and uses only the path and data written back.
    return mireld::JsonWriter::write(Value(ValueMap{{QStringLiteral("path"), path}, {QStringLiteral("data"), data}}));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Value tree = bigTree();
    // The whole tree wrapped as a put at the root, the shape of a stream's first event.
    const QByteArray whole = mireld::JsonWriter::write(Value(ValueMap{{QStringLiteral("path"), QStringLiteral("/")}, {QStringLiteral("data"), tree}}));
    std::printf("tree: %d leaves, initial put event %.1f MB\n", kDevices * kSales * kFields, whole.size() / 1e6);

    // The mirror's own work: read the event's JSON and apply it.
    {
        std::vector<double> initial;
        Value mirror;
        // Each run applies onto an empty Value, so all five time a full parse and build. The last
        // result becomes the mirror that the small events change.
        for (int r = 0; r < 5; ++r) {
            QElapsedTimer t;
            t.start();
            const Value event = mireld::JsonReader().read(whole);
            mirror = cloud::applyPut(Value(), event["path"].asText(), event["data"]);
            initial.push_back(t.nsecsElapsed() / 1e6);
        }
        std::vector<double> small;
        for (int i = 0; i < 1000; ++i) {
            QString path;
            Value data;
            bool isPatch = false;
            const QByteArray line = eventData(i, path, data, isPatch);
            QElapsedTimer t;
            // Building the line stays outside the timer, which covers only the read and the apply.
            t.start();
            const Value event = mireld::JsonReader().read(line);
            // Events apply in order onto the running mirror, so a later put or patch may land on a
            // leaf an earlier one changed.
            mirror = isPatch ? cloud::applyPatch(mirror, event["path"].asText(), event["data"])
                             : cloud::applyPut(mirror, event["path"].asText(), event["data"]);
            small.push_back(t.nsecsElapsed() / 1e6);
        }
        const Figures fi = figures(initial), fs = figures(small);
        std::printf("mirror work: initial put median %.1f ms (of 5); small event median %.3f ms, p99 %.3f ms (1,000 puts and patches)\n",
                    fi.median, fs.median, fs.p99);
    }

    // End to end over the loopback cloud.
    cloudtest::CloudServer server;
    server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    // The tree sits under shops/S, the node the stream follows, so it publishes the same tree the
    // local part mirrored.
    server.setTree(Value(ValueMap{{QStringLiteral("shops"), Value(ValueMap{{QStringLiteral("S"), tree}})}}));
    cloud::FirebaseRest rest(cloud::FbConfig(server.apiKey(), server.dbUrl()), QStringLiteral("owner@shop.test"),
                             QStringLiteral("secret-1"), server.transport(cloud::FbTimings()));
    // Sign-in finishes before the stream is created and started, since the stream runs through
    // this client.
    cloudtest::wait(rest.signIn());
    auto stream = std::make_unique<cloud::FbStream>(rest, QStringLiteral("shops/S"));
    int published = 0;
    qint64 publishedAt = 0;
    QObject::connect(stream.get(), &cloud::FbStream::changes, [&](const Value&) {
        ++published;
        publishedAt = QDateTime::currentMSecsSinceEpoch();
    });
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents blocks until something arrives, so waiting for the first publication does
    // not spin the processor.
    stream->start();
    while (published < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double initialMs = t.nsecsElapsed() / 1e6;
    std::vector<double> small;
    for (int i = 0; i < 1000; ++i) {
        QString path;
        Value data;
        bool isPatch = false;
        eventData(i, path, data, isPatch);
        // Each write's time ends when the publication count moves past this snapshot. That is the
        // first changes signal after the write was sent.
        const int before = published;
        QElapsedTimer e;
        e.start();
        // The patch's key s<n>/f1 is taken relative to the device path, so it reaches a leaf two
        // levels down.
        if (isPatch) cloudtest::wait(rest.patch(QStringLiteral("shops/S") + path, data.asMap()));
        else cloudtest::wait(rest.put(QStringLiteral("shops/S") + path, data));
        while (published == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        small.push_back(e.nsecsElapsed() / 1e6);
    }
    const Figures fs = figures(small);
    std::printf("end to end: connect, sign-in and initial put %.1f ms; small write to its published tree median %.3f ms, p99 %.3f ms\n",
                initialMs, fs.median, fs.p99);
    // The stream is disposed and destroyed while the client and the loopback server it talks to
    // still exist.
    stream->dispose();
    stream.reset();
    return 0;
}
