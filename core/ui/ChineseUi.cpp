/*
 * Points the font families that the forms name at one installed sans family and loads Qt's Chinese
 * texts. The two steps are independent: install() maps the fonts even when it then returns false
 * for the translations.
 */
#include "core/ui/ChineseUi.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace chineseui {

QString sansFamily()
{
    const QStringList installed = QFontDatabase::families();
    // The first match wins, so the order is the preference.
    for (const QString &family :
         { QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC") })
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    return {};
}

bool install()
{
    const QString sans = sansFamily();
    if (!sans.isEmpty()) {
        for (const QString &named :
             { QStringLiteral("宋体"), QStringLiteral("微软雅黑"), QStringLiteral("Arial"),
               QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei") })
            QFont::insertSubstitution(named, sans);
        QFont font = QApplication::font();
        font.setFamilies({ sans });
        QApplication::setFont(font);
    }
    // Owned by qApp, since installTranslator() takes no ownership and the translator must live as
    // long as it is installed.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace chineseui
