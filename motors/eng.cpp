/*
 * Parses RASP .eng text into motors with TEngParser, a line-by-line state machine that records
 * French problems instead of throwing, so a faulty motor drops out while the others are kept. Run
 * cuts each line at ';', splits it into blank-separated fields and hands non-empty ones to Line,
 * which sends the line to Header or Point by state and shape. Header resets the motor and checks
 * its seven fields, Point appends checked breakpoints, and Finish keeps the motor only with a
 * point after time 0 and a last thrust of 0; any fault switches to stSkip, which drops data lines
 * until the next header. ReadEngFile checks the file before reading it, and ReadEngFolder merges
 * the files' results in name order.
 */
#include "motors/eng.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// At most this many bytes of a file's text are quoted in a message.
constexpr std::size_t kQuotedBytes = 40;

// The length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // 0x80 to 0xC1 fall to the last branch, as do 0xF5 and above: continuation bytes, or leads of
    // overlong or out-of-range forms. E.g. E2 82 AC gives 3.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// `s` fit for a message: invalid UTF-8 and control characters become "?",
// and text beyond `maxBytes` is cut with "…".
std::string Printable(std::string_view s, std::size_t maxBytes = std::string_view::npos) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Length(s, i);
        // An invalid byte still adds one '?', hence at least 1; the ellipsis is added after the
        // limit, so a cut text may run up to three bytes past maxBytes, and the default npos never
        // cuts.
        if (out.size() + std::max<std::size_t>(n, 1) > maxBytes) {
            out += "…";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Invalid bytes are replaced one at a time, so each byte of a broken sequence becomes its
        // own '?'.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += '?';
            i += 1;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string Quoted(std::string_view s) {
    return "« " + Printable(s, kQuotedBytes) + " »";
}

enum TNumberRead { nrOk, nrNotNumber, nrNotFinite };

// A decimal number written with ".", whatever the locale.
TNumberRead ReadNumber(std::string_view text, double& value) {
    std::string_view digits = text;
    // from_chars refuses a leading '+', so one is dropped unless a '-' follows: "+2.5" reads as
    // 2.5, "+-2" stays refused.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ptr != end || digits.empty()) return nrNotNumber;
    // On out_of_range from_chars leaves value untouched, so it is set here: "1e-400" gives 0 and
    // "-1e-400" gives -0, while "1e400" is not finite.
    if (ec == std::errc::result_out_of_range) {
        // Too small for double precision is 0; too large is not finite.
        const std::size_t e = digits.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= digits.size() || digits[e + 1] != '-')
            return nrNotFinite;
        value = digits[0] == '-' ? -0.0 : 0.0;
        return nrOk;
    }
    if (ec != std::errc()) return nrNotNumber;
    // from_chars also reads "inf" and "nan"; they come out not finite.
    return std::isfinite(value) ? nrOk : nrNotFinite;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A fault of the whole file `name`, with no line.
TEngProblem FileProblem(const std::string& name, const std::string& what) {
    return {Printable(name), 0, Printable(name) + " : " + what};
}

class TEngParser {
  public:
    TEngParser(std::string_view text, std::string_view fileName)
        : text_(text), fileName_(fileName), printableName_(Printable(fileName)) {}

    TEngRead Run() {
        if (text_.size() > kEngMaxFileBytes) {
            read_.problems.push_back(FileProblem(
                fileName_,
                "le fichier dépasse 1 Mio (" + std::to_string(text_.size()) + " octets)"));
            return std::move(read_);
        }
        std::string_view rest = text_;
        // A byte order mark some editors write is not text.
        if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        int line = 0;
        while (!rest.empty()) {
            lineStart_ = static_cast<std::size_t>(rest.data() - text_.data());
            const std::size_t newline = rest.find('\n');
            std::string_view content = rest.substr(0, newline);
            // A last line with no newline is taken whole; lineEnd_ then falls just past its
            // newline, or at the text's end.
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            lineEnd_ = static_cast<std::size_t>(rest.data() - text_.data());
            ++line;
            // A ";" starts a comment that runs to the end of the line.
            content = content.substr(0, content.find(';'));
            Split(content);
            // Blank and comment-only lines never reach Line: they neither end a motor nor move
            // line_.
            if (!fields_.empty()) Line(line);
        }
        // A motor still taking points at the end is finished; one in stSkip is simply dropped.
        if (state_ == stData) Finish();
        TakeTexts();
        return std::move(read_);
    }

  private:
    // Each motor's text (see TEngMotor::text).
    void TakeTexts() {
        // Without any problem the spans are widened to tile the whole text: the first starts at
        // byte 0, each next where the one before ended, so comments before a header go to that
        // header's motor, and the last runs to the end. With a problem each text is only its
        // header to its last point.
        const bool whole = read_.problems.empty();
        for (std::size_t i = 0; i < read_.motors.size(); ++i) {
            std::size_t begin = spans_[i].first, end = spans_[i].second;
            if (whole) {
                begin = i == 0 ? 0 : spans_[i - 1].second;
                if (i + 1 == read_.motors.size()) end = text_.size();
            }
            read_.motors[i].text = std::string(text_.substr(begin, end - begin));
        }
    }

    // stHeader: the next line is a header; stData: a motor's points are being read; stSkip: the
    // motor is faulty and its data lines are ignored.
    enum TState { stHeader, stData, stSkip };

    void Split(std::string_view content) {
        fields_.clear();
        std::size_t i = 0;
        while (i < content.size()) {
            while (i < content.size() && IsBlank(content[i])) ++i;
            const std::size_t start = i;
            while (i < content.size() && !IsBlank(content[i])) ++i;
            if (i > start) fields_.push_back(content.substr(start, i - start));
        }
    }

    void Line(int line) {
        line_ = line;
        // In stHeader every line is a header. Otherwise a line of fewer than seven fields is data
        // when it has two fields or starts with a number: "0.5 12" is a point, while a lone "G80"
        // is taken as a header and refused for its field count.
        if (state_ != stHeader && fields_.size() < 7) {
            // Too few fields for a header: a data line of the motor, well
            // written or not, when it starts with a number.
            double value = 0.0;
            // nrNotFinite counts as a number, so a line starting "nan" is a faulty data line, not
            // a header.
            const bool data = fields_.size() == 2 || ReadNumber(fields_[0], value) != nrNotNumber;
            if (data) {
                // In stSkip data lines are dropped without a message.
                if (state_ == stData) Point();
                return;
            }
        }
        if (state_ == stData) Finish();
        state_ = Header() ? stData : stSkip;
    }

    bool Header() {
        // All per-motor state is reset before any check, so a refused header still starts a skip
        // that swallows its data lines; "0" stands as the previous time in the first point's
        // message.
        motor_ = TEngMotor{};
        motor_.line = line_;
        motorBegin_ = lineStart_;
        written_ = 0;
        lastDataLine_ = line_;
        previousTime_ = "0";
        if (fields_.size() != 7)
            return Fault("l'en-tête du moteur a " + std::to_string(fields_.size()) +
                         (fields_.size() == 1 ? " champ" : " champs") +
                         " au lieu de 7 (nom, diamètre, longueur, retards, masse de "
                         "propergol, masse totale, fabricant)");
        if (!ValidUtf8(fields_[0]))
            return Fault("le nom du moteur n'est pas un texte UTF-8 valide");
        if (!ValidUtf8(fields_[6])) return Fault("le fabricant n'est pas un texte UTF-8 valide");
        motor_.name = fields_[0];
        motor_.maker = fields_[6];
        if (!Number(fields_[1], motor_.diameter) || !Number(fields_[2], motor_.length))
            return false;
        // The delays are shown, never flown: any word is taken as written
        // ("3-5-7", "0", "P", "Plugged").
        if (!ValidUtf8(fields_[3])) return Fault("les retards ne sont pas un texte UTF-8 valide");
        motor_.delays = fields_[3];
        if (!Number(fields_[4], motor_.propellantMass) || !Number(fields_[5], motor_.totalMass))
            return false;
        // Zero propellant is refused; both masses are already known to be finite.
        if (!(motor_.propellantMass > 0.0))
            return Fault("la masse de propergol (" + std::string(fields_[4]) +
                         " kg) n'est pas supérieure à 0");
        if (motor_.propellantMass > motor_.totalMass)
            return Fault("la masse de propergol (" + std::string(fields_[4]) +
                         " kg) dépasse la masse totale (" + std::string(fields_[5]) + " kg)");
        motor_.fileName = printableName_;
        motor_.source = fileName_;
        motor_.points.push_back({0.0f, 0.0f});
        return true;
    }

    void Point() {
        lastDataLine_ = line_;
        motorEnd_ = lineEnd_;
        if (fields_.size() != 2) {
            Fault("une ligne de données doit avoir 2 nombres (instant et poussée), celle-ci a " +
                  std::to_string(fields_.size()) + " champs");
            return Abandon();
        }
        ++written_;
        float time = 0.0f, thrust = 0.0f;
        if (!Single(fields_[0], time) || !Single(fields_[1], thrust)) return Abandon();
        // A point written at time 0 replaces the implicit first one.
        const bool replacesStart = written_ == 1 && time == 0.0f;
        // Times are compared as floats, so "0.100000001" after "0.1" is refused although the texts
        // differ.
        if (!replacesStart && !(time > motor_.points.back().time)) {
            Fault("l'instant " + Printable(fields_[0], kQuotedBytes) +
                  " s n'est pas après l'instant précédent (" +
                  Printable(previousTime_, kQuotedBytes) + " s)");
            return Abandon();
        }
        if (thrust < 0.0f) {
            Fault("la poussée est négative (" + Printable(fields_[1], kQuotedBytes) + " N)");
            return Abandon();
        }
        // -0 is kept as 0.
        const TBreakpoint point{time, thrust + 0.0f};
        if (replacesStart)
            motor_.points.front() = point;
        else
            motor_.points.push_back(point);
        previousTime_ = fields_[0];
    }

    void Finish() {
        // Reset first so that the next line is read as a header whether or not this motor is kept.
        state_ = stHeader;
        // Fewer than two points means no data line added a point after time 0, e.g. a header
        // followed only by "0 0".
        if (motor_.points.size() < 2) {
            FaultAt(motor_.line, "le moteur " + Quoted(motor_.name) +
                                     " n'a aucun point de poussée après l'instant 0");
            return;
        }
        // The last time is the burn time that BurnTime returns, so the thrust must have fallen to
        // 0 there.
        if (motor_.points.back().thrust != 0.0f) {
            FaultAt(lastDataLine_, "le moteur " + Quoted(motor_.name) +
                                       " ne finit pas par un point de poussée nulle, qui donne la "
                                       "durée de combustion");
            return;
        }
        read_.motors.push_back(std::move(motor_));
        spans_.emplace_back(motorBegin_, motorEnd_);
    }

    void Abandon() { state_ = stSkip; }

    bool Number(std::string_view field, double& value) {
        switch (ReadNumber(field, value)) {
            case nrOk:
                return true;
            case nrNotNumber:
                return Fault(Quoted(field) + " n'est pas un nombre");
            default:
                return Fault(Quoted(field) + " n'est pas une valeur finie");
        }
    }

    // A number held in single precision, as the curve holds it.
    bool Single(std::string_view field, float& value) {
        double wide = 0.0;
        if (!Number(field, wide)) return false;
        // A value above FLT_MAX, e.g. 1e39, does not fit a float and is refused before the cast.
        if (std::fabs(wide) > FLT_MAX)
            return Fault(Quoted(field) + " dépasse la simple précision (plus de 3,4e38)");
        value = static_cast<float>(wide);
        return true;
    }

    bool Fault(const std::string& what) { return FaultAt(line_, what); }

    bool FaultAt(int line, const std::string& what) {
        read_.problems.push_back(
            {printableName_, line,
             printableName_ + ", ligne " + std::to_string(line) + " : " + what});
        return false;
    }

    std::string_view text_;
    std::string fileName_;
    std::string printableName_;
    TEngRead read_;
    TState state_ = stHeader;
    std::vector<std::string_view> fields_;
    int line_ = 0;
    TEngMotor motor_;
    std::size_t written_ = 0;  // data lines of the current motor
    int lastDataLine_ = 0;
    std::string_view previousTime_;
    // Bytes of text_: the line being read, the current motor from its
    // header's first byte to its last point's line end, each motor read.
    std::size_t lineStart_ = 0, lineEnd_ = 0;
    std::size_t motorBegin_ = 0, motorEnd_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

}  // namespace

TEngRead ParseEng(std::string_view text, std::string_view fileName) {
    return TEngParser(text, fileName).Run();
}

TEngRead ReadEngFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    TEngRead read;
    std::error_code ec;
    // Queried with an error code so nothing throws; status follows symbolic links, so a link to a
    // regular file is read.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        read.problems.push_back(FileProblem(name, "le fichier est introuvable ou illisible"));
        return read;
    }
    if (!std::filesystem::is_regular_file(status)) {
        read.problems.push_back(FileProblem(name, "ce n'est pas un fichier ordinaire"));
        return read;
    }
    std::error_code sizeEc;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeEc);
    // A size that cannot be read is no refusal here; the read below is bounded anyway.
    if (!sizeEc && size > kEngMaxFileBytes) {
        read.problems.push_back(
            FileProblem(name, "le fichier dépasse 1 Mio (" + std::to_string(size) + " octets)"));
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    // One byte more than the limit tells a file that grew since.
    std::string text(kEngMaxFileBytes + 1, '\0');
    if (in) in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reading fewer bytes than asked sets eof and fail but not bad, so a short file passes.
    if (!in.is_open() || in.bad()) {
        read.problems.push_back(FileProblem(name, "le fichier ne peut pas être lu"));
        return read;
    }
    // gcount is at most the limit plus one; that extra byte makes ParseEng refuse the text by
    // size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    read = ParseEng(text, name);
    // ParseEng named the file by its bare name; source gets the full path afterwards.
    for (TEngMotor& motor : read.motors) motor.source = path.string();
    return read;
}

TEngRead ReadEngFolder(const std::filesystem::path& folder) {
    TEngRead read;
    const auto unreadable = [&] {
        read.problems.push_back(
            {folder.string(), 0, Printable(folder.string()) + " : le dossier ne peut pas être lu"});
    };
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        // A missing folder yields an empty result with no problem; any other opening error is
        // reported.
        if (ec != std::errc::no_such_file_or_directory) unreadable();
        return read;
    }
    std::vector<std::filesystem::path> files;
    // An error while iterating stops the loop and is reported once below; files found before it
    // are still read.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::error_code typeEc;
        if (extension == ".eng" && it->is_regular_file(typeEc)) files.push_back(it->path());
    }
    if (ec) unreadable();
    // Sorted by the names' bytes, so the result does not depend on directory order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    for (const auto& file : files) {
        TEngRead one = ReadEngFile(file);
        std::move(one.motors.begin(), one.motors.end(), std::back_inserter(read.motors));
        std::move(one.problems.begin(), one.problems.end(), std::back_inserter(read.problems));
    }
    return read;
}
