// Subtitles of a title set: the subtitle streams of its file, the subtitle files beside it and
// those named for it, and what each becomes on the disc: a subpicture stream of its title set
// with its language, text drawn by spumux, bitmaps encoded by ffmpeg, all muxed by the one
// conversion of the title set.
#pragma once

#include "jobs/title_media.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProjectRecord;
class ArgVector;

// Reads the subtitle streams from ffprobe's "-of default" output into `media` (subtitleCount
// and subtitles), leaving everything else as it is.
void ParseSubtitleStreams(const std::string& text, TitleMedia* media);

// A subtitle file: the title file's own beside it, or one named for the title set.
struct SubtitleFile {
    std::string path;
    char language[3] = "";
    bool forced = false;
};

// The language and forced mark a subtitle file's name gives for the title file `titlePath`:
// "movie.srt" none, "movie.en.srt" English, "movie.de.forced.srt" German and forced. False when
// the name is not the title file's name followed by a subtitle suffix.
bool SidecarNameFits(const std::string& titlePath, const std::string& subtitlePath, SubtitleFile* file);

// The subtitle files beside `titlePath` whose names fit it, in name order.
std::vector<SubtitleFile> FindSidecarSubtitles(const std::string& titlePath);

// The language the name of a subtitle file named for the title file `titlePath` gives: as
// beside it ("film.fr.srt" for "film.mkv"), or any "name.fr.srt". False, `code` empty, when
// the name gives none.
bool SubtitleNameLanguage(const std::string& titlePath, const std::string& subtitlePath, char (&code)[3]);

// The languages of a title file's audio streams and subtitles as the title set list shows them:
// "en de / en fr", the audio streams', a slash, then the subtitle streams' and `files'`, "?"
// for one that names none, "-" for a file without audio; without subtitles the audio's alone
// (AudioLanguagesText).
std::string StreamLanguagesText(const TitleMedia& media, const std::vector<SubtitleFile>& files);

// The subtitle files named for title set `index` in the record (--subtitles), as given.
std::vector<SubtitleFile> NamedSubtitles(const ProjectRecord& record, std::uint32_t index);
// Names a subtitle file for title set `index`; `language` may be empty (then from the file's
// name). False when the record holds no more room or the path does not fit its field.
bool AddNamedSubtitle(ProjectRecord& record, std::uint32_t index, const char* path, const char* language);

// One subpicture stream of a title set on the disc, in stream order.
struct SubpictureTrack {
    // kStreamBitmap: encoded by the conversion as it is (drawn on the DVD frame already);
    // kStreamBitmapDrawn: drawn on another canvas, so rendered, scaled to the frame as the
    // picture is and drawn again by spumux.
    enum class Source : std::uint8_t { kStreamText, kStreamBitmap, kStreamBitmapDrawn, kFile };
    Source source = Source::kFile;
    unsigned streamIndex = 0;  // kStream*: among the file's subtitle streams
    std::string file;          // kFile: the subtitle file
    char language[3] = "";
    bool forced = false;
    bool shown = false;  // on when the title starts (the source's default, or forced)
};

// A title set's subpicture streams: the file's streams in its order (bitmaps drawn on another
// canvas than the disc's frame, or over a picture that does not fill it, to be drawn again),
// then its subtitle files beside it, then the named ones, at most kMaxSubpictureStreams. At most one is shown at start: the first forced, else the first
// default. `skipped` gets a line for each stream that is left out.
std::vector<SubpictureTrack> PlanSubpictures(const TitleMedia& media, const std::vector<SubtitleFile>& files,
                                             std::uint32_t frameWidth, std::uint32_t frameHeight,
                                             std::vector<std::string>* skipped);

// The `<subpicture lang=".."/>` lines of the title set's `<titles>` and the `<pre>` command that
// shows the stream that is on at start; both empty without subpicture streams.
std::string SubpictureElements(const std::vector<SubpictureTrack>& tracks, const std::string& indent);
std::string SubpicturePreCommands(const std::vector<SubpictureTrack>& tracks);

// spumux's project drawing the SubRip file `srtPath` in DejaVu Sans: a twentieth of the frame
// height, white with a black outline, centred at the bottom of the title-safe area (a tenth of
// the frame in from each edge), lines wrapped to its width; `wide` for a 16:9 picture.
std::string TextSubtitleXml(const std::string& srtPath, const std::string& fontFile, bool pal, bool wide, bool forced);

// `srt` with a blank subtitle at the title's start in front: the stream of drawn subtitles then
// starts where the picture does, so the conversion keeps every subtitle at its time.
std::string WithLeadingBlank(const std::string& srt);

// The font text subtitles are drawn in: DejaVu Sans's file, or its name when the file is not
// where Debian puts it.
const char* SubtitleFontFile();

// One picture of a bitmap subtitle stream drawn again: shown from `start` to `end` seconds.
struct BitmapSubtitle {
    double start = 0, end = 0;
    std::string image;
};

// The pictures of a rendered bitmap subtitle stream from ffmpeg's framecrc listing of its
// frames (each a change of what is shown; an empty one, checksum 0, clears it): a picture is
// shown from its frame to the next frame that differs, the last one at most until `endSeconds`.
// `imagePattern` names frame N's picture ("%05d", counted from 1).
std::vector<BitmapSubtitle> BitmapSubtitlesFromFrames(const std::string& framecrc, const std::string& imagePattern,
                                                      double endSeconds);

// spumux's project showing `pictures` (full-frame PNGs of at most four colours), after the
// empty picture `blank` at the title's start; `forced` marks every one forced.
std::string BitmapSubtitleXml(const std::vector<BitmapSubtitle>& pictures, const std::string& blank, bool pal,
                              bool forced);

// What the conversion muxes: the drawn text tracks' streams (files of one subpicture stream
// each, read as further inputs) and the bitmap streams it encodes itself, in track order.
struct SubpictureMux {
    std::vector<SubpictureTrack> tracks;
    std::vector<std::string> drawnFiles;  // one per kStreamText, kStreamBitmapDrawn or kFile track, in order
    double timeScale = 1.0;               // the source's times on the disc (film played faster)
    bool Empty() const { return tracks.empty(); }
};
// The inputs (after the source and any silence input: the drawn files, then the source `path`
// once more at the disc's times when bitmap streams are retimed) and the maps and codecs of the
// subpicture streams; `firstInput` is the number the first of those inputs has.
void AddSubpictureInputs(ArgVector& args, const SubpictureMux& mux, const char* path);
void AddSubpictureOutputs(ArgVector& args, const SubpictureMux& mux, unsigned firstInput);
