/*
 * Sets up the label library's folders, reads the element catalogue from an ini file, and deletes
 * or renames library paths. DataModuleCreate has to run first: it sets LabelPath, and while that
 * is empty insideLibrary answers false, so deleting and renaming refuse. Both bring a path into
 * absolute form, pass it through insideLibrary and then work on the entry itself, even if it is a
 * link. The conversions for widths, fixed-point numbers, hex text and addresses keep no state and
 * can be called at any time.
 */
#include "labeldesign/model/LabelDM.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "labeldesign/convert/LabelText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>

namespace labeldesign::model {

namespace {

// Blanks and control characters (codes up to 32) off both ends.
QString trimControl(const QString &s)
{
    // Only codes up to 32 go, so a full-width blank (U+3000) stays, unlike with QString::trimmed.
    // Text of nothing but blanks ends with b == e and gives an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// A real number of the catalogue: optional sign, digits, a point, an exponent; "nan" and "inf"
// are read too so that the clamp can deal with them.
bool readReal(const QString &text, double &value)
{
    std::string s = trimControl(text).toStdString();
    std::string_view v(s);
    // from_chars takes a minus sign but no plus sign, so a leading plus is dropped first.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return false;
    const auto r =
            std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    // The whole text must be used up: "30mm" is refused. By then from_chars has already stored 30
    // in value, so a caller must set its default again after a failure.
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

} // namespace

std::vector<TSysElements> builtInElements()
{
    // Fields not set here keep their initial values, so a built-in entry has DefaultWidth 0,
    // unlike the text entries from the file.
    auto entry = [](const char16_t *cn, const char *en, int kind, int shape) {
        TSysElements e;
        e.CnName = QString::fromUtf16(cn);
        e.EnName = QString::fromLatin1(en);
        e.ElementKind = kind;
        e.ShapeCode = shape;
        return e;
    };
    return { entry(u"直线", "Line", 1, 1), entry(u"矩形", "Rectangle", 1, 2),
             entry(u"圆", "Circle", 1, 3), entry(u"条码", "Barcode", 2, 4),
             entry(u"图片", "Picture", 3, 5) };
}

int defaultWidthPixels(double mm)
{
    // This must come before the clamp: comparisons with NaN are false, so clamp would hand it
    // through and the conversion to int would be undefined.
    if (std::isnan(mm))
        mm = 1;
    mm = std::clamp(mm, 1.0, 54.0);
    // The factor is 96 / 25.4, pixels per millimetre at 96 dpi. For example 30 mm gives 113.39 and
    // so 113 pixels, and the upper limit of 54 mm gives 204.
    return static_cast<int>(std::nearbyintl(static_cast<long double>(mm) * 3.77952755905511811L));
}

void loadElementsList(const ProfileIni &ini, std::vector<TSysElements> &elements)
{
    const QString section = QStringLiteral("ElementsList");
    // A missing number does not end the loop, so the catalogue may have gaps. The number is padded
    // to three digits, which makes the last prefix "Element1000_".
    for (int i = 1; i <= 1000; ++i) {
        const QString prefix = QString::asprintf("Element%03d_", i);
        auto text = [&](const char *suffix) {
            return trimControl(ini.readString(section, prefix + QLatin1String(suffix), QString()));
        };
        TSysElements e;
        e.CnName = text("CnName");
        e.EnName = text("EnName");
        e.DataSourceStr = text("DataSourceStr");
        e.DispStr = text("DispStr");
        e.LockOneLine =
                ini.readInteger(section, prefix + QLatin1String("LockOneLine"), 0) != 0 ? 1 : 0;
        // Only exactly 1 switches this flag on, while LockOneLine takes any number but 0.
        e.StaticStringFlag =
                ini.readInteger(section, prefix + QLatin1String("StaticStringFlag"), 0) == 1 ? 1
                                                                                             : 0;
        double mm = 30;
        // readReal may have overwritten mm before it failed, so the default is set again.
        if (!readReal(text("DefaultWidth"), mm))
            mm = 30;
        if (e.CnName.isEmpty() && e.EnName.isEmpty())
            continue;
        e.ElementKind = 4;
        e.ShapeCode = 0;
        e.WordBreakFlag = 0;
        e.LineSpacing = 1;
        e.DefaultWidth = defaultWidthPixels(mm);
        elements.push_back(e);
    }
}

QString FormatFixed(long double value, int decimals, QChar separator)
{
    // The limit applies to decimals only and keeps the padding below short; the text buffer does
    // not depend on it.
    decimals = std::clamp(decimals, 0, 18);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    if (std::fabs(value) >= 1e18L) {
        // More whole digits than the precision holds: scientific notation.
        std::snprintf(buf, sizeof buf, "%.17LE", value);
        return QString::fromLatin1(buf).replace(QLatin1Char('.'), separator);
    }
    // The 18 significant digits d0.d1..d17 and the exponent of d0.
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
    // The point is skipped by taking digits only. 12.345 gives "12345" followed by zeros, and
    // exponent 1.
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    // Digits of value x 10^decimals as a whole number, halves rounded away from zero.
    const int keep = exponent + 1 + decimals;
    // keep counts the digits that survive. For 12.345 with 2 decimals it is 1 + 1 + 2 = 4: "1234"
    // is kept, the next digit 5 rounds it up to "1235", and the separator makes it "12.35". A
    // negative keep means the value is too small to reach even the rounding digit, so scaled stays
    // empty and the result is zero.
    std::string scaled;
    if (keep >= static_cast<int>(digits.size())) {
        scaled = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        scaled = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            // The carry runs left through the nines. 9.99 with 1 decimal keeps "99", which turns
            // into "00" and gets a 1 in front: "100", shown as "10.0". With keep 0 the loop does
            // not run and the 1 alone remains, so 0.06 becomes "0.1".
            int i = keep - 1;
            for (; i >= 0 && scaled[static_cast<std::size_t>(i)] == '9'; --i)
                scaled[static_cast<std::size_t>(i)] = '0';
            if (i >= 0)
                ++scaled[static_cast<std::size_t>(i)];
            else
                scaled.insert(scaled.begin(), '1');
        }
    }
    const auto nonZero = scaled.find_first_not_of('0');
    scaled = nonZero == std::string::npos ? std::string() : scaled.substr(nonZero);
    // The sign is decided after rounding, so -0.001 with 2 decimals gives "0.00" without a minus.
    const bool negative = value < 0 && !scaled.empty();
    // At least one digit must stand before the separator: 0.05 with 2 decimals arrives as "5" and
    // is filled up to "005", then "0.05".
    if (scaled.size() < static_cast<std::size_t>(decimals) + 1)
        scaled.insert(0, static_cast<std::size_t>(decimals) + 1 - scaled.size(), '0');
    QString out = QString::fromLatin1(scaled.data(), static_cast<qsizetype>(scaled.size()));
    if (decimals > 0)
        out.insert(out.size() - decimals, separator);
    if (negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString StrToHex(const QString &text)
{
    return QString::fromStdString(convert::strToHex(text::utf16ToGbk(text.toStdU16String())));
}

QString HexToStr(const QString &hex, bool *ok)
{
    convert::HexStatus status = convert::HexStatus::Ok;
    const std::string gbk = convert::hexToStr(hex.toStdString(), &status);
    // Only a bad digit counts as failure. Any other status leaves *ok true, and the bytes returned
    // are converted to text in either case.
    if (ok)
        *ok = status != convert::HexStatus::BadDigit;
    return QString::fromStdU16String(text::gbkToUtf16(gbk));
}

bool IsValidIPv4(const QString &text)
{
    return convert::isValidIPv4(text.toStdString());
}

bool TDM::DataModuleCreate(const QString &appPath)
{
    AppPath = QDir::cleanPath(QDir(appPath).absolutePath()) + QLatin1Char('/');
    LabelPath = AppPath + QStringLiteral("Labels/");
    // mkpath also creates "Labels" itself and accepts folders that exist already. Both folders are
    // made before the catalogue is looked for, so they are there even when this returns false.
    QDir().mkpath(LabelPath + QStringLiteral("自定义标签"));
    QDir().mkpath(LabelPath + QStringLiteral("默认标签"));
    const QString catalogue = AppPath + QStringLiteral("ElementsList.ini");
    if (!QFileInfo(catalogue).isFile()) {
        msg::show(MissingCatalogueText, msg::Caption, msg::InfoBox);
        return false;
    }
    // The assignment drops the entries of an earlier call, so a second call does not double the
    // catalogue; the file's entries then follow the built-in ones.
    Elements = builtInElements();
    loadElementsList(ProfileIni(catalogue), Elements);
    return true;
}

void TDM::FillLineHeights()
{
    static constexpr long double mm[] = { 2.0L, 3.0L, 4.0L, 5.0L, 7.0L, 9.0L, 8.5L, 1.5L, 1.5L };
    static constexpr long double factor[] = { 1.20L, 1.21L, 1.21L, 1.22L, 1.22L,
                                              1.22L, 1.22L, 1.22L, 1.22L };
    // Height in millimetres to pixels at 96 dpi, times a spacing factor: size 1 gives 2.0 * 96 /
    // 25.4 * 1.20 = 9.07 pixels. The arrays start at 0, the sizes at 1.
    for (std::size_t n = 1; n <= 9; ++n)
        LineHeights[n] = mm[n - 1] * 96.0L / 25.4L * factor[n - 1];
}

bool TDM::isSafeName(const QString &name)
{
    // Without separators only a whole name of ".." can climb, so a name such as "a..b" is
    // accepted.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    return true;
}

QString TDM::GroupPath(const QString &group) const
{
    // The null string for a refused name is refused again by insideLibrary, so DeleteFolder and
    // RemovePath do nothing with it.
    return isSafeName(group) ? LabelPath + group : QString();
}

QString TDM::LabelFilePath(const QString &group, const QString &label) const
{
    if (!isSafeName(group) || !isSafeName(label))
        return {};
    return LabelPath + group + QLatin1Char('/') + label + QStringLiteral(".Label");
}

bool TDM::insideLibrary(const QString &path) const
{
    if (LabelPath.isEmpty() || path.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QFileInfo(LabelPath).absoluteFilePath());
    const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added "/" keeps out a sibling such as "Labels2" and also the library folder itself,
    // which therefore cannot be deleted or renamed.
    if (!abs.startsWith(root + QLatin1Char('/')))
        return false;
    // The folders above the path must not lead out of the library through a link.
    const QString rootReal = QFileInfo(root).canonicalFilePath();
    // Only the parent is resolved, so that a link can be handled as a link and the target of a
    // rename need not exist. A missing parent resolves to an empty string and is refused below.
    const QString parentReal = QFileInfo(QFileInfo(abs).absolutePath()).canonicalFilePath();
    if (rootReal.isEmpty() || parentReal.isEmpty())
        return false;
    return parentReal == rootReal || parentReal.startsWith(rootReal + QLatin1Char('/'));
}

bool TDM::removeTree(const QString &path) const
{
    const QFileInfo fi(path);
    // isDir follows links, so the link test has to come first.
    if (fi.isSymLink() || !fi.isDir())
        return QFile::remove(path); // a link goes, never what it points to
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                           | QDir::Hidden | QDir::System);
    // The call stands left of && so that the remaining entries are still removed after one has
    // failed.
    for (const QFileInfo &e : entries)
        ok = removeTree(e.filePath()) && ok;
    return QDir().rmdir(path) && ok;
}

// The absolute path without "." and ".." parts or a trailing separator: "link/" would make the
// system follow the link instead of looking at the link itself.
static QString cleanAbsolute(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool TDM::RemovePath(const QString &path) const
{
    const QString p = cleanAbsolute(path);
    // exists() is false for a link whose target is gone; isSymLink lets such a link be removed
    // too.
    const QFileInfo fi(p);
    if (!insideLibrary(p) || (!fi.exists() && !fi.isSymLink()))
        return false;
    return removeTree(p);
}

bool TDM::DeleteFolder(const QString &folder) const
{
    const QString p = cleanAbsolute(folder);
    if (!insideLibrary(p))
        return false;
    const QFileInfo fi(p);
    if (fi.isSymLink())
        return QFile::remove(p);
    // A plain file is refused here, whereas RemovePath would delete it.
    if (!fi.isDir())
        return false;
    const QFileInfoList entries = QDir(p).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                        | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        if (e.isDir() && !e.isSymLink())
            (void)RemovePath(e.filePath()); // a folder left over fails the last remove below
        else
            QFile::remove(e.filePath());
    }
    // Failures in the loop are not reported there; this call goes over whatever is left, and its
    // result is the answer.
    return RemovePath(p);
}

bool TDM::RenamePath(const QString &oldPath, const QString &newPath) const
{
    const QString from = cleanAbsolute(oldPath), to = cleanAbsolute(newPath);
    const QFileInfo fromInfo(from);
    // insideLibrary also wants the target's parent folder to exist, so a rename does not create
    // folders.
    if (!insideLibrary(from) || !insideLibrary(to) || (!fromInfo.exists() && !fromInfo.isSymLink()))
        return false;
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // Like a rename on the shop's systems, an existing target is never replaced.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the file system or the kernel does not know the flag. Any other
    // error, such as an existing target, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Plain rename would replace an existing file, so the target is looked up first, dangling
    // links included.
    const QFileInfo toInfo(to);
    if (toInfo.exists() || toInfo.isSymLink())
        return false;
    return std::rename(a.constData(), b.constData()) == 0;
}

} // namespace labeldesign::model
