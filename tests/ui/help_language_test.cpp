// The help window in the user's language: the panels of the program's help library as the help
// window shows them, read back from the window. CTest runs this under every language of the
// program's catalogs and under one without a catalog; a language without a help catalog keeps
// the library's English.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "burndeck/burndeck_resources.h"
#include "platform/i18n/i18n.h"
#include "pm/pmhelp.h"
#include "pm/pmtestsys.h"
#include "ui_fixture.h"

namespace {

struct ExpectedHelp {
    const char* language;  // LANGUAGE; nullptr: unset, or a language without a help catalog
    const char* title;     // the Configure panel's title
    const char* opening;   // how its first paragraph begins
    const char* later;     // how a later paragraph begins
};

constexpr ExpectedHelp kEnglishHelp = {nullptr, "Configure program", "Video: how title sets that are not DVD-ready",
                                       "\n\nWork path: the folder that holds the project folders"};
constexpr ExpectedHelp kHelpLanguages[] = {
    {"de", "Programm einrichten", "Video: wie Titelsätze, die nicht DVD-fertig sind",
     "\n\nArbeitsordner: der Ordner, der die Projektordner enthält"},
    {"nl", "Programma instellen", "Video: hoe titelsets die niet dvd-klaar zijn",
     "\n\nWerkmap: de map die de projectmappen bevat"},
    {"pl", "Konfiguracja programu", "Wideo: jak są konwertowane zestawy tytułów",
     "\n\nFolder roboczy: folder, który zawiera foldery projektów"},
    {"pt_BR", "Configuração do programa", "Vídeo: como são convertidos os conjuntos de títulos",
     "\n\nPasta de trabalho: a pasta que contém as pastas de projeto"},
    // The window's plain text gives French's no-break space before a colon as an ordinary one.
    {"fr", "Configuration du programme", "Vidéo : comment sont convertis les jeux de titres",
     "\n\nDossier de travail : le dossier qui contient les dossiers de projet"},
    {"es", "Configuración del programa", "Vídeo: cómo se convierten los conjuntos de títulos",
     "\n\nCarpeta de trabajo: la carpeta que contiene las carpetas de proyecto"},
    {"it", "Configurazione del programma", "Video: come vengono convertiti i gruppi di titoli",
     "\n\nCartella di lavoro: la cartella che contiene le cartelle dei progetti"},
    {"ru", "Настройка программы", "Видео: как преобразуются наборы разделов, не готовые для DVD",
     "\n\nРабочая папка: папка, в которой находятся папки проектов"},
    {"ja", "プログラムの設定", "ビデオ: DVD に対応していないタイトルセットの変換方法です。",
     "\n\n作業フォルダー: プロジェクトフォルダーを置くフォルダーです"},
    {"zh_CN", "程序设置", "视频：如何转换不符合 DVD 要求的标题集。", "\n\n工作文件夹：存放项目文件夹的文件夹"},
};

const ExpectedHelp& ExpectedHelpForEnvironment()
{
    const char* language = std::getenv("LANGUAGE");
    for (const ExpectedHelp& e : kHelpLanguages)
        if (language && std::strcmp(language, e.language) == 0)
            return e;
    return kEnglishHelp;
}

// Every lookup the help library makes as it loads, and whether the catalog answered it.
struct Lookups {
    static inline std::vector<std::string> missed;
    static inline int found = 0;
    static const char* Record(const char* context, const char* text)
    {
        const char* translated = i18n::TranslateHelp(context, text);
        if (translated == text)
            missed.push_back(std::string(context) + ": " + std::string(text).substr(0, 60));
        else
            ++found;
        return translated;
    }
};

}  // namespace

TEST_F(UiTest, TheHelpWindowShowsThePanelsInTheUsersLanguage)
{
    const ExpectedHelp& want = ExpectedHelpForEnvironment();
    const char* language = std::getenv("LANGUAGE");
    SCOPED_TRACE(std::string("LANGUAGE=") + (language ? language : "unset"));
    StartApp(true);
    ASSERT_NE(app->HelpInstance, 0u);
    ASSERT_EQ(
        WinSendMsg(app->HelpInstance, HM_DISPLAY_HELP, MPFROMSHORT(bdres::HLP_CONFIGURE), MPFROMSHORT(HM_RESOURCEID)),
        nullptr);
    ULONG panel = 0;
    char heading[128] = {};
    std::vector<char> text(16384);
    ASSERT_TRUE(PmTestHelpShown(app->HelpInstance, &panel, sizeof heading, heading, static_cast<LONG>(text.size()),
                                text.data()));
    EXPECT_EQ(panel, bdres::HLP_CONFIGURE);
    EXPECT_STREQ(heading, want.title);
    const std::string body = text.data();
    EXPECT_EQ(body.rfind(want.opening, 0), 0u) << body.substr(0, 200);
    EXPECT_NE(body.find(want.later), std::string::npos) << body;
}

// The catalog's messages are the texts the help library looks up: every title and paragraph of
// every panel is answered by a language's help catalog, and by none without one.
TEST_F(UiTest, EveryHelpTextIsLookedUpAsTheCatalogHoldsIt)
{
    const ExpectedHelp& want = ExpectedHelpForEnvironment();
    StartApp(true);
    Lookups::missed.clear();
    Lookups::found = 0;
    PmSetHelpTranslator(&Lookups::Record);
    HELPINIT init{};
    init.cb = sizeof init;
    init.phtHelpTable = MAKELONG(bdres::HELP_TABLE, 0xFFFF);
    init.pszHelpWindowTitle = "Help";
    init.pszHelpLibraryName = bdres::HELP_LIBRARY;
    HWND help = WinCreateHelpInstance(app->GetHab(), &init);
    PmSetHelpTranslator(&i18n::TranslateHelp);
    ASSERT_NE(help, 0u) << init.ulReturnCode;
    WinDestroyHelpInstance(help);
    if (want.language) {
        EXPECT_GT(Lookups::found, 0);
        std::string all;
        for (const std::string& m : Lookups::missed)
            all += m + "\n";
        EXPECT_TRUE(Lookups::missed.empty()) << "untranslated in the help catalog:\n" << all;
    } else {
        EXPECT_EQ(Lookups::found, 0);
        EXPECT_FALSE(Lookups::missed.empty());
    }
}
