// The window in the user's language: the Tasks page's texts as the window system shows them,
// read back from the controls and the notebook. The suite runs this once without a language,
// and CTest runs it again under LANGUAGE=de and under a language without a catalog.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "burndeck/burndeck_resources.h"
#include "pm/pmctl.h"
#include "ui/tasks_page.h"
#include "ui_fixture.h"

namespace {

struct Expected {
    const char* language;  // LANGUAGE as the test finds it; nullptr: unset
    const char* tab;
    const char* add;
    const char* groupBox;     // the title set list's group box
    const char* firstAction;  // the first entry of the Actions box
    const char* statusLine;   // the page's status line before a title set is added
    const char* boxButtons;   // a Yes/No/Cancel box's buttons, as the toolkit's catalog names them
};

constexpr Expected kEnglish = {
    nullptr, "Tasks", "Add", " Title set list ", "Create file structure", "Add a title set to start.", "Cancel|No|Yes"};
constexpr Expected kLanguages[] = {
    {"de", "Aufgaben", "Hinzu", " Titelsätze ", "Dateistruktur erstellen", "Zum Starten einen Titelsatz hinzufügen.",
     "Abbrechen|Ja|Nein"},
    {"ja", "タスク", "追加", " タイトルセット一覧 ", "ファイル構造を作成",
     "開始するにはタイトルセットを追加してください。", "いいえ(N)|はい(Y)|キャンセル"},
    {"zh_CN", "任务", "添加", " 标题集列表 ", "创建文件结构", "请先添加一个标题集。", "取消|否(N)|是(Y)"},
    {"fr", "Tâches", "Ajouter", " Jeux de titres ", "Créer la structure DVD",
     "Pour démarrer, ajoutez un jeu de titres.", "Annuler|Non|Oui"},
    {"es", "Tareas", "Añadir", " Conjuntos de títulos ", "Crear estructura DVD",
     "Para empezar, añada un conjunto de títulos.", "Cancelar|No|Sí"},
    {"it", "Attività", "Aggiungi", " Gruppi di titoli ", "Crea struttura dei file",
     "Per iniziare, aggiungi un gruppo di titoli.", "Annulla|No|Sì"},
    {"pt_BR", "Tarefas", "Incluir", " Conjuntos de títulos ", "Criar estrutura do DVD",
     "Para iniciar, adicione um conjunto de títulos.", "Cancelar|Não|Sim"},
    {"pl", "Zadania", "Dodaj", " Lista zestawów tytułów ", "Utwórz strukturę plików",
     "Aby rozpocząć, dodaj zestaw tytułów.", "Anuluj|Nie|Tak"},
    {"nl", "Taken", "Toevoegen", " Titelsets ", "Bestandsstructuur maken", "Voeg een titelset toe om te starten.",
     "Annuleren|Ja|Nee"},
    {"ru", "Задачи", "Добавить", " Наборы разделов ", "Создать структуру файлов",
     "Для запуска добавьте набор разделов.", "Да|Нет|Отмена"},
};

const Expected& ExpectedForEnvironment()
{
    const char* language = std::getenv("LANGUAGE");
    for (const Expected& e : kLanguages)
        if (language && std::strcmp(language, e.language) == 0)
            return e;
    return kEnglish;  // no LANGUAGE, or one without a catalog
}

std::string ItemText(HWND dialog, ULONG id)
{
    char text[256] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
}

// The group box has no id of its own: the one static whose text is that of a group box.
bool HasChildText(HWND dialog, const std::string& wanted)
{
    for (HWND child = WinQueryWindow(dialog, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        char text[256] = {};
        WinQueryWindowText(child, sizeof text, text);
        if (wanted == text)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(UiTest, TheTasksPageShowsItsTextsInTheUsersLanguage)
{
    const Expected& want = ExpectedForEnvironment();
    const char* language = std::getenv("LANGUAGE");
    SCOPED_TRACE(std::string("LANGUAGE=") + (language ? language : "unset"));
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    ASSERT_NE(tasks, nullptr);
    HWND page = tasks->Window;

    EXPECT_EQ(ItemText(page, bdres::ID_ADD), want.add);
    EXPECT_TRUE(HasChildText(page, want.groupBox)) << want.groupBox;

    char buffer[128] = {};
    BOOKTEXT tab{buffer, sizeof buffer};
    WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYTABTEXT, MPFROMULONG(tasks->PageId), &tab);
    EXPECT_STREQ(buffer, want.tab);

    char action[128] = {};
    WinSendDlgItemMsg(page, bdres::ID_ACTION, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof action), MPFROMP(action));
    EXPECT_STREQ(action, want.firstAction);

    char status[256] = {};
    BOOKTEXT statusText{status, sizeof status};
    WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(tasks->PageId), &statusText);
    EXPECT_STREQ(status, want.statusLine);
}

// The toolkit's own standard buttons follow the program's language too.
TEST_F(UiTest, TheToolkitsStandardButtonsAreInTheUsersLanguage)
{
    const Expected& want = ExpectedForEnvironment();
    StartApp(true);
    struct Seen {
        std::string buttons;
        static ULONG Hook(const PmMessageBoxInfo& info, void* user)
        {
            static_cast<Seen*>(user)->buttons = info.buttons;
            return MBID_CANCEL;
        }
    } seen;
    PmTestSetMessageBoxHook(&Seen::Hook, &seen);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, Main()->Window, "Go on?", "BurnDeck", 0, MB_YESNOCANCEL | MB_QUERY),
              MBID_CANCEL);
    PmTestSetMessageBoxHook(&BoxAnswers::Hook, &boxes);
    // Sorted: the order the buttons stand in is the desktop style's.
    std::vector<std::string> texts;
    std::stringstream all(seen.buttons);
    for (std::string text; std::getline(all, text, '|');)
        texts.push_back(text);
    std::sort(texts.begin(), texts.end());
    std::string sorted;
    for (const std::string& text : texts)
        sorted += (sorted.empty() ? "" : "|") + text;
    EXPECT_EQ(sorted, want.boxButtons) << seen.buttons;
}
