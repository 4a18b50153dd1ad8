#include "cli/dispersion_state.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "inputs/fields.h"

std::pair<std::uint64_t, std::uint64_t> ShardRange(std::uint64_t n, std::uint64_t index,
                                                   std::uint64_t count) {
    __extension__ typedef unsigned __int128 TWide;
    const auto at = [&](std::uint64_t i) {
        return static_cast<std::uint64_t>(static_cast<TWide>(n) * i / count);
    };
    return {at(index - 1), at(index)};
}

std::vector<std::string> StudyArguments(const TSimOptions& options, const TScaleOptions& scale) {
    // "--name=text": a text that starts with '-' stays the option's value.
    std::vector<std::string> a;
    for (const TField& f : kFields)
        a.push_back("--" + std::string(f.option) + "=" + options.texts.*f.text);
    if (options.twoStage) a.push_back("--two-stage");
    a.push_back("--decimal-separator=" + options.decimalSeparator);
    for (const std::string& file : options.motorFiles) a.push_back("--motor-file=" + file);
    a.push_back("--dispersion=" + std::to_string(scale.dispersion.value_or(0)));
    for (const std::string& v : scale.varyTexts) a.push_back("--vary=" + v);
    a.push_back("--seed=" + std::to_string(scale.seed));
    for (const std::string& e : scale.exceedTexts) a.push_back("--exceed=" + e);
    for (const std::string& u : scale.untilTexts) a.push_back("--until=" + u);
    return a;
}

std::string StateText(const TDispersionState& s) {
    const nlohmann::ordered_json j = {
        {"format", kStateFormat},
        {"version", kStateVersion},
        {"study", {{"arguments", s.arguments}, {"shards", s.shards}}},
        {"shard", s.shard},
        {"first", s.first},
        {"end", s.end},
        {"done", s.done},
        {"stoppedByUntil", s.stoppedByUntil},
        {"summary", s.summary}};
    return j.dump(1) + "\n";
}

namespace {

// The number of variants of a study's arguments.
std::uint64_t StudyCount(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments)
        if (a.starts_with("--dispersion=")) return std::strtoull(a.c_str() + 13, nullptr, 10);
    return 0;
}

}  // namespace

TDispersionState ReadState(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw TStateError("fichier introuvable ou illisible");
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(file);
    } catch (const nlohmann::json::exception&) {
        throw TStateError("ce n'est pas du JSON complet (fichier tronqué ou d'un autre programme)");
    }
    TDispersionState s;
    s.source = path;
    try {
        if (!j.is_object() || j.value("format", std::string()) != kStateFormat)
            throw TStateError("ce n'est pas un état de dispersion de volute-sim");
        if (j.at("version") != kStateVersion)
            throw TStateError("état de version " + j.at("version").dump() +
                              ", cette version de volute-sim lit la version " +
                              std::to_string(kStateVersion));
        s.arguments = j.at("study").at("arguments").get<std::vector<std::string>>();
        s.shards = j.at("study").at("shards").get<std::uint64_t>();
        s.shard = j.at("shard").get<std::uint64_t>();
        s.first = j.at("first").get<std::uint64_t>();
        s.end = j.at("end").get<std::uint64_t>();
        s.done = j.at("done").get<std::uint64_t>();
        s.stoppedByUntil = j.at("stoppedByUntil").get<bool>();
        s.summary = j.at("summary");
    } catch (const nlohmann::json::exception& e) {
        throw TStateError(std::string("état incomplet ou abîmé (") + e.what() + ")");
    }
    // The number of variants is the study's; the range must be its shard's.
    const std::uint64_t n = StudyCount(s.arguments);
    if (s.shard < 1 || s.shard > s.shards || ShardRange(n, s.shard, s.shards) !=
                                                 std::pair{s.first, s.end} ||
        s.done > s.end - s.first)
        throw TStateError("tranche " + std::to_string(s.shard) + "/" + std::to_string(s.shards) +
                          " incohérente (variantes " + std::to_string(s.first) + " à " +
                          std::to_string(s.end) + ", " + std::to_string(s.done) + " faites)");
    return s;
}

std::string StudyDifference(const TDispersionState& a, const TDispersionState& b) {
    if (a.shards != b.shards)
        return std::to_string(b.shards) + " tranches au lieu de " + std::to_string(a.shards);
    // The arguments are written in one order: the first that differs says it.
    const std::size_t n = std::max(a.arguments.size(), b.arguments.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string x = i < a.arguments.size() ? a.arguments[i] : "(rien)";
        const std::string y = i < b.arguments.size() ? b.arguments[i] : "(rien)";
        if (x != y) return y + " au lieu de " + x;
    }
    return {};
}

std::vector<TDispersionState> ReadShards(const std::vector<std::string>& paths) {
    std::vector<TDispersionState> states;
    std::map<std::uint64_t, std::size_t> byShard;  // shard -> index in paths
    const auto quoted = [](const std::string& p) { return "'" + p + "'"; };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TDispersionState s;
        try {
            s = ReadState(paths[i]);
        } catch (const TStateError& e) {
            throw TStateError(quoted(paths[i]) + " : " + e.what());
        }
        const std::string name = std::to_string(s.shard) + "/" + std::to_string(s.shards);
        if (!states.empty()) {
            if (const std::string d = StudyDifference(states.front(), s); !d.empty())
                throw TStateError(quoted(paths[i]) + " est la tranche d'une autre étude que " +
                                  quoted(paths[0]) + " (" + d + ")");
        }
        if (const auto seen = byShard.find(s.shard); seen != byShard.end())
            throw TStateError(quoted(paths[i]) + " : la tranche " + name +
                              " est déjà donnée par " + quoted(paths[seen->second]));
        if (s.done != s.end - s.first && !s.stoppedByUntil)
            throw TStateError(quoted(paths[i]) + " : la tranche " + name +
                              " est inachevée (" + std::to_string(s.done) + " variantes sur " +
                              std::to_string(s.end - s.first) +
                              ") ; reprenez-la avec son --checkpoint ou relancez-la");
        byShard[s.shard] = i;
        states.push_back(std::move(s));
    }
    const std::uint64_t k = states.front().shards;
    for (std::uint64_t shard = 1; shard <= k; ++shard)
        if (!byShard.count(shard)) {
            const auto [first, end] = ShardRange(StudyCount(states.front().arguments), shard, k);
            throw TStateError("il manque la tranche " + std::to_string(shard) + "/" +
                              std::to_string(k) + " (variantes " + std::to_string(first) + " à " +
                              std::to_string(end == 0 ? 0 : end - 1) + ") parmi les fichiers donnés");
        }
    std::vector<TDispersionState> ordered;
    for (const auto& [shard, i] : byShard) ordered.push_back(std::move(states[i]));
    return ordered;
}
