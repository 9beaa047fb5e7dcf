/*
 * Paints PNG pictures for catalogue items on request and keeps recent ones in memory.
 * Pictures::png() looks the item up, then hands its texts to one of three layouts: square logo,
 * tall poster or wide still. Each layout paints a background whose colours and circles depend only
 * on a seed name, puts shrunken-to-fit text over it and encodes the result. The finished bytes go
 * to the front of a list ordered by last use, which is trimmed from the back by total size.
 */
#include "pictures.h"

#include "util.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace demo {

namespace {

// Counts PNG bytes only; keys and list nodes are not included.
constexpr size_t kCacheLimit = 48 * 1024 * 1024;

struct Style
{
    QColor top, bottom, accent;
};

// Colours come from the item's name, so an item keeps its look across runs.
Style styleFor(const std::string &name)
{
    // A hash giving hue 350 yields a bottom hue of 30 and an accent hue of 170: the modulo keeps
    // the sums within the 0 to 359 that fromHsv accepts.
    const uint64_t h = hashOf(name);
    const int hue = int(h % 360);
    return { QColor::fromHsv(hue, 150, 215), QColor::fromHsv((hue + 40) % 360, 200, 70),
        QColor::fromHsv((hue + 180) % 360, 120, 255, 70) };
}

// Circles may reach past `r`; only the image edge or a clip path set by the caller cuts them off.
void paintBackground(QPainter &p, const QRectF &r, const std::string &name)
{
    const Style s = styleFor(name);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, s.top);
    g.setColorAt(1, s.bottom);
    p.fillRect(r, g);
    // A few soft circles: enough texture to tell items apart at a glance.
    const uint64_t h = hashOf(hashOf(name), 99);
    for (int i = 0; i < 4; ++i) {
        // Hashing the index gives each circle its own bits: the remainder sets a radius of 0.20 to
        // 0.59 of the width, and two separate bytes place the centre anywhere from edge to edge.
        const uint64_t k = hashOf(h, uint64_t(i));
        const qreal radius = r.width() * (0.2 + double(k % 40) / 100.0);
        const QPointF centre(r.left() + r.width() * double(k >> 8 & 255) / 255.0,
            r.top() + r.height() * double(k >> 16 & 255) / 255.0);
        QRadialGradient rg(centre, radius);
        QColor c = s.accent;
        rg.setColorAt(0, c);
        // Fading to the same colour at zero alpha leaves no hard rim around the circle.
        c.setAlpha(0);
        rg.setColorAt(1, c);
        p.setBrush(rg);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, radius, radius);
    }
}

// Draws `text` word-wrapped inside `box`, shrinking the font until it fits.
void paintFittedText(QPainter &p, const QRectF &box, const QString &text, qreal maxSize, bool bold,
    Qt::Alignment align = Qt::AlignCenter)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(bold);
    const int flags = int(align) | Qt::TextWordWrap;
    // With maxSize 56 this tries 56, 54 and so on down to 8. If nothing fits, the font keeps the
    // last size tried and the text is drawn anyway.
    for (qreal size = maxSize; size >= 8; size -= 2) {
        font.setPixelSize(int(size));
        const QRectF needed = QFontMetricsF(font).boundingRect(box, flags, text);
        if (needed.width() <= box.width() && needed.height() <= box.height()) {
            break;
        }
    }
    p.setFont(font);
    // The dark copy goes first, shifted by 2 pixels, so the white text lands on top and stays
    // readable on bright gradients.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(box.translated(2, 2), flags, text);
    p.setPen(Qt::white);
    p.drawText(box, flags, text);
}

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// Callers end their QPainter first, so that all painting has reached the image before it is read
// here.
std::string encode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A new QImage holds uninitialised pixels, so the fill is needed wherever a layout does not paint,
// such as the logo's corners.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

std::string channelLogo(const Channel &c)
{
    QImage image = canvas(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(4, 4, 248, 248), 36, 36);
    // Must be set before painting: it keeps everything outside the rounded square transparent.
    p.setClipPath(clip);
    paintBackground(p, image.rect(), c.name);
    paintFittedText(p, QRectF(20, 20, 216, 216), q(c.name), 56, true);
    p.end();
    return encode(image);
}

// The seed is separate from the title so that posters with the same title, such as the seasons of
// one series, can look different.
std::string poster(const std::string &title, const std::string &line2, const std::string &seedName)
{
    QImage image = canvas(400, 600);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p, image.rect(), seedName);
    QLinearGradient shade(0, 330, 0, 600);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    p.fillRect(QRectF(0, 330, 400, 270), shade);
    paintFittedText(p, QRectF(28, 360, 344, 170), q(title), 54, true, Qt::AlignHCenter | Qt::AlignBottom);
    paintFittedText(p, QRectF(28, 536, 344, 40), q(line2), 24, false);
    p.end();
    return encode(image);
}

// All measures scale with the height. At 540 the margin is 43.2, the title sits on a bottom edge
// at 405 and the second line starts at 415.8, so the two stay together whatever size the title
// shrinks to.
std::string wide(
    int w, int h, const std::string &title, const std::string &line2, const std::string &seedName)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p, image.rect(), seedName);
    const qreal m = h * 0.08;
    paintFittedText(p, QRectF(m, h * 0.45, w - 2 * m, h * 0.3), q(title), h * 0.14, true,
        Qt::AlignLeft | Qt::AlignBottom);
    paintFittedText(
        p, QRectF(m, h * 0.77, w - 2 * m, h * 0.14), q(line2), h * 0.07, false, Qt::AlignLeft | Qt::AlignTop);
    p.end();
    return encode(image);
}

} // namespace

std::optional<std::string> Pictures::png(const std::string &kind, int64_t id)
{
    const std::string key = kind + "/" + toString(id);
    std::lock_guard lock(mutex_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == key) {
            // splice relinks the node without copying it and leaves `it` valid, so the next line
            // can still read through it.
            cache_.splice(cache_.begin(), cache_, it);
            return it->second;
        }
    }

    std::string bytes;
    if (kind == "channel") {
        const auto i = catalogue_.channelIndex(id);
        if (!i) {
            return std::nullopt;
        }
        bytes = channelLogo(catalogue_.channel(*i));
    } else if (kind == "poster" || kind == "backdrop") {
        const auto i = catalogue_.movieIndex(id);
        if (!i) {
            return std::nullopt;
        }
        const Movie m = catalogue_.movie(*i);
        bytes = kind == "poster"
            ? poster(m.title, toString(m.year) + "  ·  " + m.genreText, m.name)
            : wide(960, 540, m.title, m.genreText + "  ·  " + toString(m.year), m.name + "#b");
    } else if (kind == "cover" || kind == "banner" || kind == "season") {
        // A season id of 1203 means series 12, season 3.
        const int season = kind == "season" ? int(id % 100) : 0;
        const auto i = catalogue_.seriesIndex(kind == "season" ? id / 100 : id);
        if (!i) {
            return std::nullopt;
        }
        const Series s = catalogue_.series(*i);
        if (kind == "cover") {
            bytes = poster(s.title, toString(s.year) + "  ·  " + s.genreText, s.name);
        } else if (kind == "season") {
            // The suffix changes the hash, giving each season its own colours under the shared
            // title.
            bytes = poster(s.title, "Season " + toString(season), s.name + "#s" + toString(season));
        } else {
            bytes = wide(960, 540, s.title, s.genreText, s.name + "#b");
        }
    } else if (kind == "episode") {
        const auto e = catalogue_.episode(id);
        if (!e) {
            return std::nullopt;
        }
        const Series s = catalogue_.series(e->seriesIndex);
        char code[32];
        std::snprintf(code, sizeof code, "S%02dE%02d", e->season, e->number);
        bytes = wide(480, 270, e->name, s.title + "  ·  " + code, e->title);
    } else {
        return std::nullopt;
    }

    cacheBytes_ += bytes.size();
    cache_.emplace_front(key, bytes);
    // The newest entry is already counted and sits at the front. The size check keeps it even if
    // it alone exceeds the limit.
    while (cacheBytes_ > kCacheLimit && cache_.size() > 1) {
        cacheBytes_ -= cache_.back().second.size();
        cache_.pop_back();
    }
    return bytes;
}

} // namespace demo
