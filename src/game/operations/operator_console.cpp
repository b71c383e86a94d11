#include "game/operations/operator_console.h"

#include "game/operations/server_figures.h"
#include "game/world/world_persistence.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"

#include <fmt/format.h>

#include <cmath>

namespace qs::game {
namespace {

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string Ms(double seconds) { return fmt::format("{:.2f} ms", seconds * 1000); }

std::string Duration(double seconds) {
    const auto s = static_cast<long long>(seconds);
    if (s < 60) return fmt::format("{} s", s);
    if (s < 3600) return fmt::format("{} min {} s", s / 60, s % 60);
    return fmt::format("{} h {} min", s / 3600, s % 3600 / 60);
}

// A name as the operator typed it may hold no control characters; one in a reply stays plain.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    return out;
}

}  // namespace

OperatorConsole::OperatorConsole(Runtime& runtime, Output out) : _runtime(runtime), _out(std::move(out)) {
    _hook = _runtime.AddHook(FrameStage::EndOfFrame, [this] { CheckSaveAnswer(); });
}

OperatorConsole::~OperatorConsole() { _runtime.RemoveHook(_hook); }

void OperatorConsole::Execute(std::string_view given) {
    const std::string line = Trim(given);
    if (line.empty()) return;
    const auto space = line.find_first_of(" \t");
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : Trim(std::string_view(line).substr(space));
    if (command == "status" && rest.empty()) Status();
    else if (command == "players" && rest.empty()) Players();
    else if (command == "say") Say(rest);
    else if (command == "kick") Kick(rest);
    else if (command == "save" && rest.empty()) Save();
    else if (command == "stop" && rest.empty()) {
        _stop = true;
        _out("Stopping: the world is saved, then the server stops");
    } else if (command == "help" && rest.empty()) Help();
    else if (command == "status" || command == "players" || command == "save" || command == "stop" || command == "help")
        _out(fmt::format("'{}' takes nothing after it; type help for the commands", command));
    else _out(fmt::format("Unknown command '{}'; type help for the commands", Shown(command.substr(0, 40))));
}

void OperatorConsole::Help() {
    for (const char* line : {"status      players, creatures, chunks, frame time, traffic, refused peers, saves",
                             "players     every player: name, connection, address, health, score",
                             "say TEXT    an announcement to every player",
                             "kick NAME   closes that player's connection",
                             "save        saves the world now",
                             "stop        saves the world and stops the server",
                             "help        these lines"})
        _out(line);
}

void OperatorConsole::Status() {
    const ServerFigures f = CollectServerFigures(_runtime);
    if (!f.serving) {
        _out("The server is not running");
        return;
    }
    _out(fmt::format("players {}/{}, creatures {}, objects {}, chunks {} loaded ({} modified), up {}", f.players.size(),
                     f.maxPlayers, f.creatures, f.objects, f.chunksLoaded, f.chunksModified, Duration(f.uptime)));
    _out(fmt::format("frame time median {}, p90 {}, p99 {} over the last {} frames; longest {}", Ms(f.frameMedian),
                     Ms(f.frameP90), Ms(f.frameP99), std::min<std::uint64_t>(f.frames, 1024), Ms(f.frameLongest)));
    _out(fmt::format("traffic {} in, {} out", ReadableBytes(f.bytesIn), ReadableBytes(f.bytesOut)));
    std::string closed;
    for (const auto& [why, n] : f.refused.closed) closed += fmt::format("{}{} {}", closed.empty() ? "" : ", ", why, n);
    _out(fmt::format("connections {} ({} not authenticated); closed: {}; dropped {} messages, {} commands; {} poses refused",
                     f.connections, f.unauthenticated, closed.empty() ? "none" : closed, f.refused.messagesDropped,
                     f.refused.commandsDropped, f.refused.posesRefused));
    if (!f.keepsWorld) {
        _out("the world is not kept on disk");
    } else if (!f.saves.last) {
        _out(fmt::format("world '{}': not saved in this run yet", f.worldName));
    } else {
        const voxel::SaveReport& last = *f.saves.last;
        _out(fmt::format("world '{}': last save {} ({}, {} chunks, {:.3f} s); {} written, {} failed", f.worldName,
                         last.number, last.ok ? "written" : "failed: " + last.error, last.chunks, last.seconds,
                         f.saves.written, f.saves.failed));
    }
}

void OperatorConsole::Players() {
    const ServerFigures f = CollectServerFigures(_runtime);
    if (f.players.empty()) {
        _out("No players");
        return;
    }
    for (const PlayerFigures& p : f.players)
        _out(fmt::format("{}  {}  health {}%{}  score {}", Shown(p.name),
                         p.connection ? fmt::format("connection {} from {}", p.connection, p.address) : std::string("the host"),
                         p.healthPercent, p.alive ? "" : " (dead)", p.score));
}

void OperatorConsole::Say(const std::string& text) {
    WorldState* world = WorldState::Instance(_runtime);
    if (text.empty()) {
        _out("say needs a text: say TEXT");
        return;
    }
    if (!world || !net::NetworkServer::For(_runtime).active()) {
        _out("No world to speak to");
        return;
    }
    world->SendRpc(&WorldState::SendMessageToAllPlayers, "Server: " + text);
    _out(fmt::format("Said to {} players: {}", world->Players().size(), Shown(text)));
}

void OperatorConsole::Kick(const std::string& name) {
    if (name.empty()) {
        _out("kick needs a player's name: kick NAME");
        return;
    }
    net::NetworkServer& server = net::NetworkServer::For(_runtime);
    for (const PlayerFigures& p : CollectServerFigures(_runtime).players) {
        if (p.name != name) continue;
        net::NetworkConnection* c = p.connection ? server.FindConnection(p.connection) : nullptr;
        if (!c) {
            _out(fmt::format("{} plays on this machine and cannot be kicked", Shown(name)));
            return;
        }
        _runtime.log().Warning("Connection {} closed: {} was kicked by the operator", c->id(), name);
        ++server.counters.closed["kicked"];
        c->Disconnect();
        _out(fmt::format("Kicked {} (connection {})", Shown(name), p.connection));
        return;
    }
    _out(fmt::format("No player named '{}'; players shows who plays", Shown(name)));
}

void OperatorConsole::Save() {
    WorldPersistence* kept = WorldPersistence::Instance(_runtime);
    if (!kept || !kept->keepsWorld()) {
        _out("This server does not keep its world on disk");
        return;
    }
    if (!kept->SaveNow()) {
        _out("A save is running already; it is reported when written");
        return;
    }
    _awaitedSave = voxel::VoxelWorld::Instance(_runtime) ? voxel::VoxelWorld::Instance(_runtime)->lastSaveNumber() + 1 : 0;
    _out(fmt::format("Saving world '{}'", kept->saveName()));
}

void OperatorConsole::CheckSaveAnswer() {
    if (_awaitedSave == 0) return;
    WorldPersistence* kept = WorldPersistence::Instance(_runtime);
    if (!kept) {
        _awaitedSave = 0;
        return;
    }
    const auto& last = kept->figures().last;
    if (!last || last->number < _awaitedSave) return;
    _awaitedSave = 0;
    if (last->ok)
        _out(fmt::format("Saved world '{}' (save {}): {} modified chunks in {:.3f} s", last->name, last->number, last->chunks,
                         last->seconds));
    else
        _out(fmt::format("Saving world '{}' failed: {}", last->name, last->error));
}

}  // namespace qs::game
