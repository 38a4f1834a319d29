// A cloud failure's page made into the words of FbException::fromCloud, with the secrets a
// request carries (e-mail, password, API key, an id token and a refresh token of real length)
// hidden in it: on an ordinary error page and on pages made to be slow to read. The whole call
// runs on the event loop, so its time is how long the counter or the phone stands still.
// Prints the median and the slowest of the runs, in processor time of this thread and on the
// wall clock, beside the figure the scrubber reading each form at every place took on the same
// machine, and the load average.
#include "services/errors/fb_exception.h"
#include "support/hold_meter.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A text of n characters made of piece repeated.
QString repeated(const QString& piece, qsizetype n) {
    QString out;
    out.reserve(n + piece.size());
    while (out.size() < n) out += piece;
    out.truncate(n);
    return out;
}

QStringList requestSecrets() {
    const QString idToken = QStringLiteral("eyJhbGciOiJSUzI1NiIsImtpZCI6IjFmOD.") +
                            repeated(QStringLiteral("Zm9vYmFyYmF6cXV4LTEyMzQ1Njc4OTA_"), 880) +
                            QStringLiteral(".c2lnbmF0dXJl");
    return {QStringLiteral("owner+1@shop.example"), QString::fromUtf8("Mot-dé-passe-كلمة٢٠٢٤"),
            QStringLiteral("AIzaSyTest-Key_0123456789abcdefghijk"), idToken,
            QStringLiteral("AMf-vB") + repeated(QStringLiteral("r3fr35h/+=&7"), 240)};
}

struct Page {
    const char* name;
    QString text;
};

std::vector<Page> pages() {
    const qsizetype k64 = 64 * 1024;
    const QString ordinary =
        QStringLiteral("<!DOCTYPE html><html><head><title>403 Forbidden</title><style>body{color:red}</style>"
                       "</head><body><h1>Forbidden</h1><p>You don&#39;t have permission to access this "
                       "resource.</p><hr><address>a proxy at the gateway, port 443</address></body></html>");
    return {
        {"an ordinary 403 page", ordinary},
        {"64K characters of unknown entities", repeated(QStringLiteral("&zq;"), k64)},
        {"64K of unknown entities escaped in layers", repeated(QStringLiteral("&amp;amp;zq;%2526zq%253B\\u0026zq;&zq;"), k64)},
        {"64K of unknown entities URL-escaped", repeated(QStringLiteral("%26zq%3B&zq;\\u0026zq;"), k64)},
        {"64K characters of nested signs", repeated(QStringLiteral("&amp;%25%26\\\\u0026#x25;&#38;%"), k64)},
        {"64K characters of unclosed script tags", repeated(QStringLiteral("<script>a"), k64)},
        {"64K characters of line breaks and indents", repeated(QStringLiteral("a\r\n \t\n b \r"), k64)},
        {"64K of base64 wrapped at 76", repeated(QStringLiteral("QUFBQUFBQUFBQUFB").repeated(5).left(76) + QStringLiteral("\r\n"), k64)},
        {"64K of hex in UTF-16 units", repeated(QStringLiteral("0041004200430044"), k64)},
        {"a 4 MB page of markup and entities",
         repeated(QStringLiteral("<div class=\"row\"><b>r&eacute;sum&eacute;</b>&shy;<wbr>%41\\u0041<script>"), 4 << 20)},
        // UTF-16 read as UTF-8: a NUL after each letter, named by its type and size only.
        {"a 4 MB page of UTF-16 read as UTF-8", repeated(QString::fromUtf16(u"<\0p\0>\0a\0&\0", 10), 4 << 20)},
    };
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    // fromCloud writes each failure's words to the log: not this program's figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QStringList secrets = requestSecrets();
    // Medians of the scrubber that tried every form of every secret at every place of every
    // reading, and of the markup's regular expressions, on the same machine (8 cores, load
    // average 6.9, release build) before they were replaced.
    const struct {
        const char* name;
        double ms;
    } before[] = {
        {"an ordinary 403 page", 1.09},
        {"64K characters of unknown entities", 83.1},
        {"64K of unknown entities escaped in layers", 102.0},
        {"64K of unknown entities URL-escaped", 127.0},
        {"64K characters of nested signs", 42.6},
        {"64K characters of unclosed script tags", 252.4},
        {"a 4 MB page of markup and entities", 42.1},
    };
    std::printf("load average %.2f\n", benchsupport::loadAverage());
    for (const Page& page : pages()) {
        std::vector<double> cpu, wall;
        const int runs = page.text.size() < 1000 ? 200 : 7;
        qsizetype words = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer clock;
            clock.start();
            const qint64 cpuStart = benchsupport::threadCpuNs();
            const cloud::FbException e = cloud::FbException::fromCloud(403, page.text, true, secrets);
            cpu.push_back((benchsupport::threadCpuNs() - cpuStart) / 1e6);
            wall.push_back(clock.nsecsElapsed() / 1e6);
            words = e.message().size();
        }
        double was = 0;
        for (const auto& b : before) {
            if (qstrcmp(b.name, page.name) == 0) was = b.ms;
        }
        // A page the scrubber that was replaced never read has no figure before.
        const QByteArray wasText = was > 0 ? QByteArray::number(was, 'f', 1) + " ms" : QByteArray("none");
        std::printf("%-45s %8lld chars: median %8.3f ms cpu (%8.3f wall), slowest %8.3f ms cpu; before %10s; "
                    "%lld characters of words\n",
                    page.name, static_cast<long long>(page.text.size()), median(cpu), median(wall),
                    *std::max_element(cpu.begin(), cpu.end()), wasText.constData(), static_cast<long long>(words));
    }
    std::printf("load average %.2f\n", benchsupport::loadAverage());
    return 0;
}
