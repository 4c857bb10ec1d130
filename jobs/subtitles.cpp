/*
 * Finds out which subtitles a title has, plans them as one ordered list of tracks, and turns that
 * plan into text for the tools. The sources are ffprobe's listing of the streams, files beside the
 * title and files named in the record; PlanSubpictures joins them. The order of its list ties the
 * rest together: the XML elements, the command that turns a stream on and ffmpeg's mappings all go
 * by a track's position. Languages are two-letter codes, and an empty one means unknown.
 */
#include "jobs/subtitles.h"

#include "jobs/language_code.h"
#include "jobs/project_record.h"
#include "jobs/title_streams.h"
#include "process/arg_vector.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsTextCodec(std::string_view codec)
{
    return codec == "subrip" || codec == "srt" || codec == "ass" || codec == "ssa" || codec == "mov_text" ||
        codec == "webvtt" || codec == "text";
}

bool IsBitmapCodec(std::string_view codec)
{
    return codec == "hdmv_pgs_subtitle" || codec == "dvb_subtitle" || codec == "dvd_subtitle";
}

// Gives 0, which stands for no stated size, for text that is not a plain number or exceeds 16
// bits: "1920" gives 1920, "N/A" and "70000" give 0. The limit is tested after each digit, so a
// long number cannot overflow n.
std::uint16_t ParseSize(std::string_view text)
{
    unsigned long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<unsigned long>(c - '0');
        if (n > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(n);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The suffixes of subtitle files the conversion reads.
bool IsSubtitleSuffix(std::string_view suffix)
{
    const std::string s = Lower(suffix);
    return s == "srt" || s == "ass" || s == "ssa" || s == "vtt";
}

// A DVD's subpicture stream has no room for a file name: what is left of the name tells.
std::string BaseWithoutSuffix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot at the very start is part of the name and not the start of a suffix.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// Refills the subtitle table from the [STREAM] sections of the text; what it held before is
// dropped. A section's values are gathered first and judged at [/STREAM], so the order of its keys
// does not matter. Streams of an unlisted codec, or beyond the table's size, are not stored.
void ParseSubtitleStreams(const std::string& text, TitleMedia* media)
{
    media->subtitleCount = 0;
    bool inStream = false;
    std::string type, codec;
    SubtitleStreamInfo current{};
    unsigned fileIndex = 0;  // among the file's subtitle streams, also those left out
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line == "[STREAM]") {
            inStream = true;
            type.clear();
            codec.clear();
            current = SubtitleStreamInfo{};
            continue;
        }
        if (line == "[/STREAM]") {
            inStream = false;
            if (type != "subtitle")
                continue;
            const bool textCodec = IsTextCodec(codec);
            // The index has to fit in eight bits, hence the limit of 256.
            if ((textCodec || IsBitmapCodec(codec)) && media->subtitleCount < kMaxSubpictureStreams &&
                fileIndex < 256) {
                current.coding = textCodec ? SubtitleCoding::kText : SubtitleCoding::kBitmap;
                current.index = static_cast<std::uint8_t>(fileIndex);
                media->subtitles[media->subtitleCount++] = current;
            }
            // Counts stored and skipped streams alike, because ffmpeg's 0:s:N does. With
            // hdmv_pgs_subtitle, an unlisted codec and subrip in that order, the last is stored in
            // entry 1 with index 2.
            ++fileIndex;
            continue;
        }
        if (!inStream)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "codec_type")
            type = value;
        else if (key == "codec_name")
            codec = value;
        else if (key == "width")
            current.width = ParseSize(value);
        else if (key == "height")
            current.height = ParseSize(value);
        else if (key == "DISPOSITION:default")
            current.isDefault = value == "1";
        else if (key == "DISPOSITION:forced")
            current.forced = value == "1";
        else if (key == "TAG:language")
            TwoLetterLanguage(value, current.language);
    }
}

// Judges by the names alone, without looking at the disk. For the title film.mkv, the names
// film.srt, film.fr.srt, film.forced.srt and film.fr.forced.srt fit; film.forced.fr.srt and
// film2.srt do not. file is written only when the name fits.
bool SidecarNameFits(const std::string& titlePath, const std::string& subtitlePath, SubtitleFile* file)
{
    const std::string title = BaseWithoutSuffix(titlePath);
    const std::size_t slash = subtitlePath.rfind('/');
    const std::string name = slash == std::string::npos ? subtitlePath : subtitlePath.substr(slash + 1);
    if (name.size() <= title.size() + 1 || name.compare(0, title.size(), title) != 0 || name[title.size()] != '.')
        return false;
    // What follows the title's name: "[lang.][forced.]suffix".
    std::vector<std::string> parts;
    std::size_t from = title.size() + 1;
    for (;;) {
        const std::size_t dot = name.find('.', from);
        parts.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    if (parts.size() > 3 || !IsSubtitleSuffix(parts.back()))
        return false;
    SubtitleFile found;
    found.path = subtitlePath;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part = Lower(parts[i]);
        // Each mark is accepted once, and the language only ahead of forced, so a repeated or
        // misplaced part makes the name a misfit.
        if (part == "forced" && !found.forced)
            found.forced = true;
        else if (found.language[0] == '\0' && !found.forced && TwoLetterLanguage(part, found.language))
            continue;
        else
            return false;  // another file's name that begins like this one ("movie.part2.srt")
    }
    *file = found;
    return true;
}

// A folder that cannot be opened gives an empty list. readdir promises no order, so the files are
// sorted by path: their order decides the stream numbers and, past the limit, which files are left
// out.
std::vector<SubtitleFile> FindSidecarSubtitles(const std::string& titlePath)
{
    std::vector<SubtitleFile> files;
    const std::string folder = Folder(titlePath);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (dirent* entry = readdir(dir)) {
        const std::string path = (folder == "/" ? "" : folder) + "/" + entry->d_name;
        SubtitleFile file;
        struct stat st {};
        // The name is tested first, so stat runs only for likely files. It follows links, so a
        // link to a regular file counts, while a folder named like a subtitle does not.
        if (SidecarNameFits(titlePath, path, &file) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(file);
    }
    closedir(dir);
    std::sort(files.begin(), files.end(), [](const SubtitleFile& a, const SubtitleFile& b) { return a.path < b.path; });
    return files;
}

bool SubtitleNameLanguage(const std::string& titlePath, const std::string& subtitlePath, char (&code)[3])
{
    // "film.fr.srt" beside "film.mkv", or any "name.fr.srt".
    SubtitleFile fromName;
    code[0] = '\0';
    // A name that fits the title settles the matter: film.srt beside film.mkv has no language, and
    // the looser reading below is not tried. That one takes what stands before the suffix, the fr
    // of name.fr.srt.
    if (SidecarNameFits(titlePath, subtitlePath, &fromName)) {
        std::memcpy(code, fromName.language, sizeof code);
        return code[0] != '\0';
    }
    const std::string base = BaseWithoutSuffix(subtitlePath);
    const std::size_t dot = base.rfind('.');
    return dot != std::string::npos && TwoLetterLanguage(std::string_view(base).substr(dot + 1), code);
}

// Gives the files the record names for this title, in the record's order and without checking that
// they exist. A language in the record wins over one in the file name. The forced mark comes only
// from a name that fits the title.
std::vector<SubtitleFile> NamedSubtitles(const ProjectRecord& record, std::uint32_t index)
{
    std::vector<SubtitleFile> files;
    for (std::uint32_t i = 0; i < record.NamedSubtitleCount && i < kMaxNamedSubtitles; ++i) {
        const NamedSubtitle& named = record.NamedSubtitles[i];
        if (named.title != index)
            continue;
        SubtitleFile file;
        file.path = named.path;
        SubtitleFile fromName;
        const bool fits = SidecarNameFits(record.TitlePath[index], file.path, &fromName);
        if (named.language[0] != '\0')
            std::memcpy(file.language, named.language, sizeof file.language);
        else
            SubtitleNameLanguage(record.TitlePath[index], file.path, file.language);
        file.forced = fits && fromName.forced;
        files.push_back(file);
    }
    return files;
}

// Puts the audio languages before the slash and the subtitle languages after it: "en fr / de ?"
// has one subtitle of unknown language, "- / en" has no audio. With no subtitles, the text is that
// of AudioLanguagesText.
std::string StreamLanguagesText(const TitleMedia& media, const std::vector<SubtitleFile>& files)
{
    if (media.subtitleCount == 0 && files.empty())
        return AudioLanguagesText(media);
    auto named = [](const char* language) { return std::string(language[0] != '\0' ? language : "?"); };
    std::string text;
    for (unsigned i = 0; i < AudioStreamCount(media); ++i)
        text += (i == 0 ? "" : " ") + named(AudioStreamAt(media, i).language);
    text += text.empty() ? "- /" : " /";
    for (std::uint32_t i = 0; i < media.subtitleCount && i < kMaxSubpictureStreams; ++i)
        text += " " + named(media.subtitles[i].language);
    for (const SubtitleFile& file : files)
        text += " " + named(file.language);
    return text;
}

bool AddNamedSubtitle(ProjectRecord& record, std::uint32_t index, const char* path, const char* language)
{
    if (record.NamedSubtitleCount >= kMaxNamedSubtitles || std::strlen(path) >= kPathSize)
        return false;
    NamedSubtitle& named = record.NamedSubtitles[record.NamedSubtitleCount];
    // The entry is filled in place but counts only once NamedSubtitleCount is raised. An unknown
    // language returns before that, so the entry stays outside the counted ones and the next call
    // overwrites it.
    named = NamedSubtitle{};
    named.title = index;
    CopyField(named.path, path);
    if (language != nullptr && language[0] != '\0' && !TwoLetterLanguage(language, named.language))
        return false;
    ++record.NamedSubtitleCount;
    return true;
}

// Makes one list of the title's subtitles, its own streams first and the subtitle files after
// them. A track's position becomes its stream number on the disc, so the list must not be
// reordered afterwards.
std::vector<SubpictureTrack> PlanSubpictures(const TitleMedia& media, const std::vector<SubtitleFile>& files,
                                             std::uint32_t frameWidth, std::uint32_t frameHeight,
                                             std::vector<std::string>* skipped)
{
    std::vector<SubpictureTrack> tracks;
    for (std::uint32_t i = 0; i < media.subtitleCount && i < kMaxSubpictureStreams; ++i) {
        const SubtitleStreamInfo& info = media.subtitles[i];
        SubpictureTrack track;
        track.streamIndex = info.index;
        if (info.coding == SubtitleCoding::kBitmap) {
            // Bitmaps are placed as they are drawn, on a canvas of the picture's size unless the
            // stream says otherwise: only one of the frame's size over a picture that fills the
            // frame lands where it belongs as it is; any other is drawn again.
            const std::uint32_t width = info.width != 0 ? info.width : media.width;
            const std::uint32_t height = info.height != 0 ? info.height : media.height;
            // On a 720x576 frame a 1920x1080 canvas is drawn again, and so is a 720x576 canvas
            // over a picture of another size.
            const bool onFrame = width == frameWidth && height == frameHeight && media.width == frameWidth &&
                media.height == frameHeight;
            track.source =
                onFrame ? SubpictureTrack::Source::kStreamBitmap : SubpictureTrack::Source::kStreamBitmapDrawn;
        } else {
            track.source = SubpictureTrack::Source::kStreamText;
        }
        std::memcpy(track.language, info.language, sizeof track.language);
        track.forced = info.forced;
        track.shown = info.forced || info.isDefault;
        tracks.push_back(track);
    }
    for (const SubtitleFile& file : files) {
        SubpictureTrack track;
        track.source = SubpictureTrack::Source::kFile;
        track.file = file.path;
        std::memcpy(track.language, file.language, sizeof track.language);
        track.forced = file.forced;
        track.shown = file.forced;
        tracks.push_back(track);
    }
    // The title's own streams cannot exceed the limit by themselves, so what is cut here are
    // subtitle files. With 35 tracks the last three go, and the note says 3.
    if (tracks.size() > kMaxSubpictureStreams) {
        if (skipped != nullptr)
            skipped->push_back(std::to_string(tracks.size() - kMaxSubpictureStreams) +
                               " subtitles beyond the 32 a title set holds");
        tracks.resize(kMaxSubpictureStreams);
    }
    // One stream is on at start: the first forced, else the first the source marks.
    auto on = std::find_if(tracks.begin(), tracks.end(), [](const SubpictureTrack& t) { return t.forced; });
    if (on == tracks.end())
        on = std::find_if(tracks.begin(), tracks.end(), [](const SubpictureTrack& t) { return t.shown; });
    // Until here shown only marked the candidates; now at most one track keeps it. With no
    // candidate, on is end() and matches none.
    for (auto it = tracks.begin(); it != tracks.end(); ++it)
        it->shown = it == on;
    return tracks;
}

std::string SubpictureElements(const std::vector<SubpictureTrack>& tracks, const std::string& indent)
{
    std::string xml;
    for (const SubpictureTrack& track : tracks) {
        xml += indent + "<subpicture";
        if (track.language[0] != '\0')
            xml += std::string(" lang=\"") + track.language + "\"";
        if (track.forced)
            xml += " content=\"forced\"";
        xml += "/>\n";
    }
    return xml;
}

// With the third track shown, i is 2 and the command is subtitle=66; while no shown track gives an
// empty text.
std::string SubpicturePreCommands(const std::vector<SubpictureTrack>& tracks)
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].shown)
            return "subtitle=" + std::to_string(64 + i) + ";";  // the stream, displayed
    return "";
}

std::string TextSubtitleXml(const std::string& srtPath, const std::string& fontFile, bool pal, bool wide, bool forced)
{
    // Sizes follow the frame height. PAL gets a font size of 576 / 20 = 28.8, side margins of 72,
    // upper and lower margins of 57 and a movie-height of 574; NTSC gets 24.0, 72, 48 and 478.
    const unsigned height = pal ? 576 : 480;
    const unsigned marginX = 720 / 10, marginY = height / 10;
    char size[16];
    std::snprintf(size, sizeof size, "%.1f", height / 20.0);
    // Escapes character by character, so the & of an entity just written is not escaped a second
    // time.
    auto attribute = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        return out;
    };
    std::string xml = std::string("<subpictures format=\"") + (pal ? "PAL" : "NTSC") + "\">\n <stream>\n";
    xml += "  <textsub filename=\"" + attribute(srtPath) + "\" characterset=\"UTF-8\" font=\"" + attribute(fontFile) +
        "\" fontsize=\"" + size + "\" fill-color=\"white\" outline-color=\"black\" outline-thickness=\"2.0\"" +
        " horizontal-alignment=\"center\" vertical-alignment=\"bottom\" left-margin=\"" + std::to_string(marginX) +
        "\" right-margin=\"" + std::to_string(marginX) + "\" top-margin=\"" + std::to_string(marginY) +
        "\" bottom-margin=\"" + std::to_string(marginY) + "\" movie-fps=\"" + (pal ? "25" : "29.97") +
        "\" subtitle-fps=\"" + (pal ? "25" : "29.97") + "\" movie-width=\"720\" movie-height=\"" +
        std::to_string(height - 2) + "\" aspect=\"" + (wide ? "16:9" : "4:3") + "\"" +
        (forced ? " force=\"yes\"" : "") + "/>\n";
    xml += " </stream>\n</subpictures>\n";
    return xml;
}

// Turns the listing of rendered frames into pictures with a start and an end in seconds. An end of
// -1 marks a picture still on screen, which the next change closes, or endSeconds if none follows.
std::vector<BitmapSubtitle> BitmapSubtitlesFromFrames(const std::string& framecrc, const std::string& imagePattern,
                                                      double endSeconds)
{
    // "#tb 0: 1/90000", then "0, dts, pts, duration, size, 0xchecksum" a frame.
    std::vector<BitmapSubtitle> pictures;
    unsigned long num = 0, den = 0;
    unsigned frame = 0;
    unsigned long shownSum = 0;
    std::size_t at = 0;
    while (at < framecrc.size()) {
        std::size_t end = framecrc.find('\n', at);
        if (end == std::string::npos)
            end = framecrc.size();
        const std::string line = framecrc.substr(at, end - at);
        at = end + 1;
        if (line.rfind("#tb 0:", 0) == 0) {
            std::sscanf(line.c_str() + 6, " %lu/%lu", &num, &den);
            continue;
        }
        long long dts = 0, pts = 0, duration = 0, size = 0;
        unsigned long sum = 0;
        // den is 0 until the time base has been read, so this test also keeps the division below
        // from dividing by zero. Lines of another stream do not begin with "0," and fail the
        // match.
        if (line.empty() || line[0] == '#' || den == 0 ||
            std::sscanf(line.c_str(), "0, %lld, %lld, %lld, %lld, 0x%lx", &dts, &pts, &duration, &size, &sum) != 5)
            continue;
        // Counted before repeats are skipped, since a repeated frame has a numbered picture file
        // too.
        ++frame;
        // With a time base of 1/90000, a pts of 180000 is 2.0 seconds.
        const double seconds = static_cast<double>(pts) * static_cast<double>(num) / static_cast<double>(den);
        if (sum == shownSum)
            continue;  // the same picture again
        if (!pictures.empty() && pictures.back().end < 0)
            pictures.back().end = seconds;
        shownSum = sum;
        // A sum of 0 is taken for an empty picture: it has just closed the picture before it and
        // starts none. As shownSum begins at 0, empty frames at the start pass as repeats.
        if (sum == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "%05u", frame);
        std::string image = imagePattern;
        const std::size_t place = image.find("%05d");
        // The pattern %05d is itself four characters long, so frame 7 puts 00007 in place of those
        // four.
        if (place != std::string::npos)
            image.replace(place, 4, name);
        pictures.push_back({seconds, -1, image});
    }
    // max keeps the end from falling before the start when the last picture begins after
    // endSeconds; the loop below then removes that picture.
    if (!pictures.empty() && pictures.back().end < 0)
        pictures.back().end = std::max(endSeconds, pictures.back().start);
    // Pictures past the title's end are never shown.
    while (!pictures.empty() && pictures.back().start >= endSeconds)
        pictures.pop_back();
    // With the later pictures gone, the last one can still reach too far: for endSeconds 10, a
    // picture from 8 to 11 is cut to end at 10.
    if (!pictures.empty())
        pictures.back().end = std::min(pictures.back().end, endSeconds);
    return pictures;
}

std::string BitmapSubtitleXml(const std::vector<BitmapSubtitle>& pictures, const std::string& blank, bool pal,
                              bool forced)
{
    auto time = [](double seconds) {
        // Rounding to whole hundredths before the split lets a carry run through: 59.999 becomes
        // 6000 and prints as 00:01:00.00. 3661.5 prints as 01:01:01.50.
        const long long centis = static_cast<long long>(seconds * 100.0 + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", centis / 360000, centis / 6000 % 60,
                      centis / 100 % 60, centis % 100);
        return std::string(text);
    };
    auto attribute = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
        return out;
    };
    std::string xml = std::string("<subpictures format=\"") + (pal ? "PAL" : "NTSC") + "\">\n <stream>\n";
    xml += "  <spu start=\"00:00:00.00\" end=\"00:00:00.04\" image=\"" + attribute(blank) + "\"/>\n";
    for (const BitmapSubtitle& picture : pictures) {
        // After the empty picture at the start, which spumux must meet first.
        const double start = std::max(picture.start, 0.04);
        // A picture that starts at 0 is moved to 0.04, so one that is over by then would have its
        // end at or before its start and is left out.
        if (picture.end <= start)
            continue;
        xml += "  <spu start=\"" + time(start) + "\" end=\"" + time(picture.end) + "\" image=\"" +
            attribute(picture.image) + "\"" + (forced ? " force=\"yes\"" : "") + "/>\n";
    }
    xml += " </stream>\n</subpictures>\n";
    return xml;
}

// The added cue has number 0 and lasts 40 ms, the same stretch that the blank picture has in
// BitmapSubtitleXml.
std::string WithLeadingBlank(const std::string& srt)
{
    // A no-break space draws an empty picture that still starts a subpicture at 0.
    return "0\n00:00:00,000 --> 00:00:00,040\n\xC2\xA0\n\n" + srt;
}

const char* SubtitleFontFile()
{
    // spumux opens a path as it is; a name it looks up through fontconfig.
    static const char kFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct stat st {};
    return stat(kFile, &st) == 0 && S_ISREG(st.st_mode) ? kFile : "DejaVu Sans";
}

// Appends the drawn files in order and then, only when bitmaps need new times, the source once
// more. AddSubpictureOutputs works out its input numbers from this order, so the two must change
// together.
void AddSubpictureInputs(ArgVector& args, const SubpictureMux& mux, const char* path)
{
    for (const std::string& file : mux.drawnFiles)
        args.Add("-i").AddQuoted("file:" + file);
    const bool bitmaps = std::any_of(mux.tracks.begin(), mux.tracks.end(), [](const SubpictureTrack& t) {
        return t.source == SubpictureTrack::Source::kStreamBitmap;
    });
    // The source's bitmaps once more, their times scaled as the picture's are.
    if (bitmaps && mux.timeScale != 1.0)
        args.Add("-itsscale").Addf("%.6f", mux.timeScale).Add("-i").AddQuoted(std::string("file:") + path);
}

// Maps one stream for each track in track order, so i is also the number of the output's subtitle
// stream in -c:s. firstInput must be the count of inputs before AddSubpictureInputs added its own,
// and the source must be input 0.
void AddSubpictureOutputs(ArgVector& args, const SubpictureMux& mux, unsigned firstInput)
{
    unsigned drawn = 0;
    // With firstInput 1 and two drawn files, those are inputs 1 and 2 and the source with new
    // times is input 3. Without rescaling, the bitmaps come from input 0.
    const unsigned bitmapInput = mux.timeScale != 1.0 ? firstInput + static_cast<unsigned>(mux.drawnFiles.size()) : 0;
    for (std::size_t i = 0; i < mux.tracks.size(); ++i) {
        const SubpictureTrack& track = mux.tracks[i];
        if (track.source == SubpictureTrack::Source::kStreamBitmap) {
            args.Add("-map").Addf("%u:s:%u", bitmapInput, track.streamIndex);
            args.Addf("-c:s:%zu", i).Add("dvdsub");
        } else {
            // drawn moves on only for tracks that have a drawn file, which keeps it in step with
            // drawnFiles.
            args.Add("-map").Addf("%u:s:0", firstInput + drawn++);
            args.Addf("-c:s:%zu", i).Add("copy");
        }
    }
}
