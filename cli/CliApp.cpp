/*
 * RunCli turns one command line into an exit status. It builds a CLI11 parser with the global
 * --file and --password-stdin options and one subcommand for each operation, then runs the
 * subcommand that was parsed. The codec subcommands only filter standard input to standard output,
 * so they need no settings file or password. Every other subcommand gets a TCliSession over the
 * chosen file and is handed to its command function. Parse errors end in 0 or 64, an ECliError
 * ends in the status it carries, and any other exception ends in ExitFailure.
 */
#include "CliApp.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <new>
#include <ostream>

#include <CLI/CLI.hpp>

#include "Classes.h"
#include "CliSession.h"
#include "Commands.h"
#include "NumberText.h"
#include "ProgramPath.h"
#include "SettingsFile.h"

namespace {

const char* const kDescription =
    "Чтение и изменение файла настроек \"krsettings.dat\" модуля лояльности из сценариев.\n"
    "Файл с паролем открывается только с этим паролем.";

const char* const kFooter =
    "Коды завершения: 0 успех; 1 операция не выполнена (нет значения, неверный пароль, неподходящий JSON, "
    "ошибка записи);\n"
    "2 файл настроек отсутствует, не читается или испорчен; 64 неверный вызов или негде спросить пароль.";

// A DefaultFile set in the environment wins. Otherwise the file sits beside the executable, and a
// failure to find the program's path becomes ExitBadSettingsFile with a hint to use --file.
std::string DefaultSettingsFile(const TCliEnvironment& env) {
    if (!env.DefaultFile.empty())
        return env.DefaultFile;
    try {
        return ExtractFilePath(ProgramFileName()) + KestrelSettingsFileName;
    } catch (const Exception& e) {
        throw ECliError(ExitBadSettingsFile,
                        "Не удалось найти файл настроек рядом с программой: " + e.Message() + "; укажите его в --file");
    }
}

int64_t ExpandSize(const std::string& text) {
    int64_t size = 0;
    // Rejects text that is not a number and negative values; 0 is accepted.
    if (!TryStrToInt64(text, size) || size < 0)
        throw ECliError(ExitUsage, "Неверный размер --size \"" + text + "\": ожидается целое число не меньше 0");
    return size;
}

uint32_t ScrambleSeed(const std::string& text) {
    int64_t seed = 0;
    // Accepts everything from the int32 minimum to the uint32 maximum. Negative values wrap on the
    // cast, so -1 gives 0xFFFFFFFF.
    if (!TryStrToInt64(text, seed) || seed < std::numeric_limits<int32_t>::min() ||
        seed > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        throw ECliError(ExitUsage, "Неверное зерно --seed \"" + text +
                                       "\": ожидается 32-битное число, десятичное или шестнадцатеричное с 0x");
    return static_cast<uint32_t>(seed);
}

} // namespace

int RunCli(const std::vector<std::string>& args, TCliEnvironment& env) {
    CLI::App app(kDescription, "krsettings-cli");
    app.footer(kFooter);
    // fallthrough lets options a subcommand does not know, such as --file, go to the parent app,
    // so they may also follow the subcommand's name.
    app.require_subcommand(1);
    app.fallthrough();

    std::string file;
    bool passwordStdin = false;
    CLI::Option* fileOption =
        app.add_option("--file", file, "Файл настроек; по умолчанию \"krsettings.dat\" рядом с программой");
    app.add_flag("--password-stdin", passwordStdin,
                 "Пароль из первой строки стандартного ввода (для сценариев); иначе он запрашивается на "
                 "терминале без отображения. В командной строке пароль не передаётся.");

    bool showJson = false;
    CLI::App* show = app.add_subcommand("show", "Всё дерево настроек: список с отступами или JSON");
    show->add_flag("--json", showJson, "Вывести в JSON");

    // get, set and delete share this variable, as export and import share jsonFile; only one
    // subcommand runs per call.
    std::string path;
    bool getJson = false;
    CLI::App* get = app.add_subcommand("get", "Текст одного значения; --json: значение в JSON одной строкой");
    get->add_option("PATH", path, "Путь значения, имена через \"\\\"")->required();
    get->add_flag("--json", getJson, "Вывести значение в JSON, как в export");

    std::string text;
    std::string kindText;
    CLI::App* set = app.add_subcommand("set", "Задать значение текстом");
    set->add_option("PATH", path, "Путь значения")->required();
    set->add_option("VALUE", text, "Новое значение")->required();
    set->add_option("--kind", kindText,
                    "Вид создаваемого значения: Boolean, Integer, Float, String (по умолчанию), Binary, Int64");

    // The variable is named remove because delete is a C++ keyword.
    CLI::App* remove = app.add_subcommand("delete", "Удалить значение");
    remove->add_option("PATH", path, "Путь значения")->required();

    std::string jsonFile;
    CLI::App* exportCommand = app.add_subcommand("export", "Дерево настроек в JSON");
    exportCommand->add_option("OUT.json", jsonFile, "Файл JSON; по умолчанию стандартный вывод");

    CLI::App* importCommand =
        app.add_subcommand("import", "Заменить дерево настроек содержимым JSON, сохранив пароль файла");
    importCommand->add_option("IN.json", jsonFile, "Файл JSON; \"-\" для стандартного ввода")->required();

    CLI::App* passwd = app.add_subcommand(
        "passwd", "Задать новый пароль (с --password-stdin: строка 1 текущий пароль, строка 2 новый)");
    CLI::App* init = app.add_subcommand("init", "Создать файл настроек, содержащий только пароль");

    CLI::App* codec = app.add_subcommand("codec", "Слои файла, со стандартного ввода на стандартный вывод");
    codec->require_subcommand(1);
    CLI::App* compress = codec->add_subcommand("compress", "Код LZH без длины");
    std::string sizeText;
    CLI::App* expand = codec->add_subcommand("expand", "Распаковка кода LZH до N байт");
    expand->add_option("--size", sizeText, "Размер распакованных данных N")->required();
    std::string seedText;
    CLI::App* scramble = codec->add_subcommand("scramble", "XOR с потоком масок зерна S (обратим сам собой)");
    scramble->add_option("--seed", seedText, "Зерно S, десятичное или шестнадцатеричное с 0x")->required();

    // CLI11 parses argc/argv. The pointers stay valid because args is not changed and outlives
    // parse.
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error. Its status is 0 only for help-like exits, which
        // stay success; every other parse failure becomes ExitUsage.
        const int status = app.exit(e, env.Out, env.Err);
        return status == 0 ? ExitSuccess : ExitUsage;
    }

    try {
        // An unset variable in a script must not quietly mean the installation beside the tool.
        if (fileOption->count() > 0 && file.empty())
            throw ECliError(ExitUsage, "Пустое имя файла в --file");
        // Handled before --kind and the session, so codec runs never look for a settings file or
        // ask for a password. A bad --size or --seed throws ECliError with ExitUsage, caught
        // below.
        if (*codec) {
            if (*compress)
                CodecCompress(env.In, env.Out);
            else if (*expand)
                CodecExpand(env.In, env.Out, ExpandSize(sizeText));
            else if (*scramble)
                CodecScramble(env.In, env.Out, ScrambleSeed(seedText));
            return ExitSuccess;
        }

        // Left empty when --kind is not given, so the set command chooses the kind. A bad kind is
        // rejected before the session exists, with no file read and no prompt.
        std::optional<TParamValueKind> kind;
        if (!kindText.empty()) {
            kind = ValueKindFromText(kindText);
            if (!kind)
                throw ECliError(ExitUsage, "Неизвестный вид значения --kind \"" + kindText +
                                               "\": Boolean, Integer, Float, String, Binary или Int64");
        }

        // DefaultSettingsFile may throw an ECliError, which ends the run with its own status.
        TCliSession session(env, {file.empty() ? DefaultSettingsFile(env) : file, passwordStdin});
        if (*show)
            ShowCommand(session, showJson);
        else if (*get)
            GetCommand(session, path, getJson);
        else if (*set)
            SetCommand(session, path, text, kind);
        else if (*remove)
            DeleteCommand(session, path);
        else if (*exportCommand)
            ExportCommand(session, jsonFile);
        else if (*importCommand)
            ImportCommand(session, jsonFile);
        else if (*passwd)
            PasswdCommand(session);
        else if (*init)
            InitCommand(session);
        return ExitSuccess;
    } catch (const ECliError& e) {
        // An ECliError with an empty message ends the run silently with its status.
        if (!e.Message().empty())
            env.Err << e.Message() << "\n";
        return e.Status();
    } catch (const EAbort&) {
        return ExitFailure; // the user broke off the prompt: no message, as in the editor
    } catch (const Exception& e) {
        env.Err << e.Message() << "\n";
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        env.Err << "Недостаточно памяти\n";
        return ExitFailure;
    } catch (const std::exception& e) {
        env.Err << e.what() << "\n";
        return ExitFailure;
    }
}
