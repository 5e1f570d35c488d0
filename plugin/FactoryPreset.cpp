// FactoryPreset: the 85 shipped presets and the lookups over them.
#include "plugin/FactoryPreset.h"

#include <cstring>

#include "plugin/ParamId.h"
#include "plugin/ParamSpec.h"

namespace quillimore {

namespace {
// Each category name is one shared constant. The table rows and kPresetCategories both point at
// it, so a row's category always spells exactly a listed name.
constexpr const char* kInit = "Init";
constexpr const char* kKeys = "Keys";
constexpr const char* kBass = "Bass";
constexpr const char* kPads = "Pads";
constexpr const char* kLeads = "Leads";
// This is the only category name with spaces and an ampersand. presetCategoryIndex compares it
// byte for byte.
constexpr const char* kPlucked = "Plucked & struck";
constexpr const char* kPercussion = "Percussion";
constexpr const char* kTextures = "Textures";
constexpr const char* kMachines = "Machines";
}  // namespace

// The position in this list is the category index returned by presetCategoryIndex: Init 0, Keys 1,
// Bass 2, Pads 3, Leads 4, Plucked 5, Percussion 6, Textures 7, Machines 8. Rows are not grouped
// by this order; Keys and Bass rows follow the Machines rows, so a category's presets are not
// contiguous by row.
const std::array<const char*, kPresetCategoryCount> kPresetCategories{
    kInit, kKeys, kBass, kPads, kLeads, kPlucked, kPercussion, kTextures, kMachines};

// Columns: name, subtitle, category, body, exciter, bodyDecay, cutoff, resonance, envAmt,
// sympathy, damper, attack, envDecay, sustain, release, lfoRate, lfoAmt, {character}.
// Row order is the program-change numbering: never reorder, only append.
const std::array<FactoryPreset, kFactoryPresetCount> kFactoryPresets{{
    {"Init", "", kInit, 0, 2, 143, 2400, 68, 2.8, 25, 30, 12, 400, 70, 900, 0, 0, {0.35, 0, 0, 1.4}},
    {"Worn threshold", "le pas de porte creusé", kKeys, 4, 1, 596, 3144, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.15, 0, 0, 1.4}},
    {"Under dust", "un couvercle jamais levé", kKeys, 7, 1, 248, 1872, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.75, 0, 0, 1.4}},
    {"Nightshift", "l'atelier à trois heures", kKeys, 10, 1, 715, 3144, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.3, 0.3, 0.06, 1.4}},
    {"Tin roof", "la grêle sur la tôle", kKeys, 10, 3, 714, 6276, 68, 1.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.55, 0, 0, 1.4}},
    {"Clipped", "coupé net, chaque fois", kKeys, 0, 1, 71, 3144, 68, 2.8, 10, 0, 12, 400, 70, 900, 0, 0, {0.1, 0, 0, 1.4}},
    {"Schoolroom", "une petite chose en bois", kKeys, 8, 1, 285, 6276, 68, 2.8, 19, 0, 12, 400, 70, 900, 0, 0, {0.35, 0, 0, 1.4}},
    {"Fire door", "le métal qu'on a claqué", kKeys, 9, 1, 1426, 9408, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.2, 0.4, 0.1, 1.4}},
    {"Quill", "gratté plus que frappé", kKeys, 0, 1, 267, 4704, 68, 2.8, 24, 0, 12, 400, 70, 900, 0, 0, {0.25, 0, 0, 1.4}},
    {"Dust on felt", "l'étouffoir qui a vieilli", kKeys, 4, 1, 417, 1572, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0, {0.9, 0, 0, 1.4}},
    {"Hammer scar", "le bois marqué par l'usage", kKeys, 3, 1, 240, 5280, 68, 2.8, 19, 0, 12, 400, 70, 900, 0, 0, {0.05, 0.2, 0, 1.4}},
    {"Bedrock", "rien ne bouge, en dessous", kBass, 0, 2, 30, 660, 68, 1.3, 7, 0, 12, 400, 70, 900, 0, 0, {1.2, 0, 0, 1.4}},
    {"Cellar", "l'air épais d'une cave", kBass, 7, 0, 75, 984, 68, 0.9, 12, 0, 12, 400, 70, 900, 0, 0, {0.85, 0, 0, 1.4}},
    {"Silt", "ce qui se dépose au fond", kBass, 7, 3, 88, 660, 68, 1.8, 12, 0, 12, 400, 70, 900, 0, 0, {0.45, 0, 0.05, 1.4}},
    {"Ballast", "du poids, rien d'autre", kBass, 0, 1, 30, 660, 68, 2.8, 7, 0, 12, 400, 70, 900, 0, 0, {0.15, 0, 0, 1.4}},
    {"Gut string", "pincé, pas frappé", kBass, 0, 1, 53, 936, 68, 2.8, 9, 0, 12, 400, 70, 900, 0, 0, {0.6, 0, 0, 1.4}},
    {"Rubber floor", "amorti par construction", kBass, 6, 1, 24, 780, 68, 2.8, 5, 0, 12, 400, 70, 900, 0, 0, {1, 0, 0, 1.4}},
    {"Long bow", "tenu jusqu'au bout", kBass, 0, 2, 150, 1320, 68, 1.3, 12, 0, 12, 400, 70, 900, 0, 0, {0.4, 0, 0, 1.4}},
    {"Pipe under", "une canalisation qui chante", kBass, 6, 0, 74, 780, 68, 0.9, 12, 0, 12, 400, 70, 900, 0, 0, {0.5, 0.2, 0, 1.4}},
    {"Long weather", "trois jours de pluie", kPads, 5, 0, 179, 3144, 68, 0.9, 41, 0, 12, 400, 70, 900, 0, 0, {0.6, 0, 0, 1.4}},
    {"Fogbank", "on n'en voit pas le bord", kPads, 9, 2, 596, 3144, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {0.1, 0.3, 0.06, 1.4}},
    {"Held breath", "juste avant de parler", kPads, 6, 0, 120, 2640, 68, 0.9, 33, 0, 12, 400, 70, 900, 0, 0, {0.8, 0, 0, 1.4}},
    {"Slow bloom", "ça s'ouvre en une minute", kPads, 0, 2, 715, 3144, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {0.4, 0, 0.12, 1.4}},
    {"Deep shelf", "au fond, sans lumière", kPads, 6, 3, 178, 1176, 68, 1.8, 55, 0, 12, 400, 70, 900, 0, 0, {1.1, 0, 0, 1.4}},
    {"Tape haze", "la bande a pris l'humidité", kPads, 0, 0, 238, 3144, 68, 0.9, 55, 0, 12, 400, 70, 900, 0, 0, {0.65, 0.4, 0, 1.4}},
    {"Open window", "le vent traverse", kPads, 5, 0, 89, 2352, 68, 0.9, 28, 0, 12, 400, 70, 900, 0, 0, {0.9, 0, 0, 1.4}},
    {"Cathedral air", "le volume avant le son", kPads, 2, 2, 536, 1572, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {0.25, 0.2, 0.08, 1.4}},
    {"Lighthouse", "un signal, toutes les huit secondes", kLeads, 0, 2, 357, 4704, 68, 1.3, 20, 0, 12, 400, 70, 900, 0, 0, {0.35, 0, 0, 1.4}},
    {"Aerial", "l'antenne dans le vent", kLeads, 9, 3, 1905, 11000, 68, 1.8, 20, 0, 12, 400, 70, 900, 0, 0, {0.05, 0.6, 0.1, 1.4}},
    {"Reed whistle", "trop d'air pour le tuyau", kLeads, 6, 0, 178, 4704, 68, 0.9, 10, 0, 12, 400, 70, 900, 0, 0, {0.7, 0, 0, 1.4}},
    {"Cutting", "sans rien autour", kLeads, 0, 1, 240, 7908, 68, 2.8, 8, 0, 12, 400, 70, 900, 0, 0, {0, 0, 0, 1.4}},
    {"Far siren", "deux rues plus loin", kLeads, 5, 0, 535, 9408, 68, 0.9, 15, 0, 12, 400, 70, 900, 0, 0, {0.5, 0.3, 0, 1.4}},
    {"Cracked bell", "elle sonne encore, de travers", kLeads, 2, 1, 714, 6276, 68, 2.8, 20, 0, 12, 400, 70, 900, 0, 0, {0.2, 0.8, 0.14, 1.4}},
    {"Filament", "un fil chauffé à blanc", kLeads, 0, 2, 749, 7908, 68, 1.3, 20, 0, 12, 400, 70, 900, 0, 0, {0.1, 0.4, 0, 1.4}},
    {"Small stones", "jetées une par une", kPlucked, 0, 1, 178, 2352, 68, 2.8, 28, 0, 12, 400, 70, 900, 0, 0, {0.8, 0, 0, 1.4}},
    {"Long pluck", "la corde met du temps", kPlucked, 0, 1, 179, 1572, 68, 2.8, 28, 0, 12, 400, 70, 900, 0, 0, {0.45, 0, 0, 1.4}},
    {"Thumb", "sans médiator", kPlucked, 10, 1, 500, 5280, 68, 2.8, 28, 0, 12, 400, 70, 900, 0, 0, {0.3, 0, 0, 1.4}},
    {"Dry wood", "il a séché trop vite", kPlucked, 8, 1, 119, 3144, 68, 2.8, 14, 0, 12, 400, 70, 900, 0, 0, {0.55, 0, 0, 1.4}},
    {"Cold steel", "resté dehors l'hiver", kPlucked, 8, 2, 1426, 4704, 68, 1.3, 28, 0, 12, 400, 70, 900, 0, 0, {0.1, 0.2, 0.06, 1.4}},
    {"Music room", "une boîte oubliée", kPlucked, 10, 1, 1905, 11000, 68, 2.8, 28, 0, 12, 400, 70, 900, 0, 0, {0.25, 0, 0, 1.4}},
    {"Spun glass", "ça tourne et ça chante", kPlucked, 9, 2, 1499, 7908, 68, 1.3, 28, 0, 12, 400, 70, 900, 0, 0, {0.15, 0.5, 0.08, 1.4}},
    {"Wire brush", "effleuré, pas joué", kPlucked, 1, 1, 150, 2640, 68, 2.8, 21, 0, 12, 400, 70, 900, 0, 0, {0.35, 0, 0, 1.4}},
    {"Floorboard", "quelqu'un marche au-dessus", kPercussion, 1, 1, 20, 1176, 68, 2.8, 1, 0, 12, 400, 70, 900, 0, 0, {0.95, 0, 0, 1.4}},
    {"Foundry", "le métal tombe sur le métal", kPercussion, 9, 1, 1427, 6276, 68, 2.8, 5, 0, 12, 400, 70, 900, 0, 0, {0.05, 0.4, 0.12, 1.4}},
    {"Hollow log", "creux, et on l'entend", kPercussion, 8, 1, 89, 2352, 68, 2.8, 2, 0, 12, 400, 70, 900, 0, 0, {0.7, 0, 0, 1.4}},
    {"Knuckle", "sur une porte fermée", kPercussion, 1, 1, 15, 1572, 68, 2.8, 1, 0, 12, 400, 70, 900, 0, 0, {0.2, 0, 0, 1.4}},
    {"Handful", "tout lâché d'un coup", kPercussion, 1, 1, 160, 5280, 68, 2.8, 2, 0, 12, 400, 70, 900, 0, 0, {0.15, 0.3, 0, 1.4}},
    {"Anvil", "ça ne bouge pas d'un pouce", kPercussion, 9, 1, 298, 3144, 68, 2.8, 5, 0, 12, 400, 70, 900, 0, 0, {0, 0.6, 0.1, 1.4}},
    {"Doorframe", "le bois plus vieux que la maison", kPercussion, 8, 1, 120, 1764, 68, 2.8, 4, 0, 12, 400, 70, 900, 0, 0, {0.6, 0.2, 0, 1.4}},
    {"Left outside", "une saison entière", kTextures, 9, 3, 357, 3144, 68, 1.8, 55, 0, 12, 400, 70, 900, 0, 0, {0.25, 0.4, 0.08, 1.4}},
    {"Tideline", "la limite que l'eau a tracée", kTextures, 1, 0, 446, 2352, 68, 0.9, 55, 0, 12, 400, 70, 900, 0, 0, {0.85, 0, 0, 1.4}},
    {"Empty belfry", "on a retiré la cloche", kTextures, 2, 2, 1192, 3144, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {0.15, 0.3, 0.06, 1.4}},
    {"Toast", "on frappe le verre pour parler", kTextures, 9, 3, 1426, 9408, 68, 1.8, 55, 0, 12, 400, 70, 900, 0, 0, {0, 0.7, 0.14, 1.4}},
    {"Sanded down", "poncé jusqu'au bois nu", kTextures, 5, 0, 283, 7464, 68, 0.9, 28, 0, 12, 400, 70, 900, 0, 0, {0.45, 0, 0, 1.4}},
    {"Two rooms away", "on entend sans comprendre", kTextures, 6, 2, 426, 1872, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {1, 0, 0, 1.4}},
    {"Rust bloom", "ça continue de pousser", kTextures, 1, 3, 700, 5280, 68, 1.8, 55, 0, 12, 400, 70, 900, 0, 0, {0.2, 0.5, 0.16, 1.4}},
    {"Old radiator", "il chante quand il chauffe", kTextures, 6, 0, 267, 1764, 68, 0.9, 55, 0, 12, 400, 70, 900, 0, 0, {0.35, 0.6, 0.1, 1.4}},
    {"Salt air", "tout finit par s'user ici", kTextures, 1, 0, 298, 3144, 68, 0.9, 55, 0, 12, 400, 70, 900, 0, 0, {0.7, 0.3, 0, 1.4}},
    {"Under the pier", "l'eau, le bois, le vide", kTextures, 6, 3, 224, 984, 68, 1.8, 55, 0, 12, 400, 70, 900, 0, 0, {0.95, 0.2, 0.06, 1.4}},
    {"Kiln", "ce qui reste après la cuisson", kTextures, 2, 0, 700, 2640, 68, 0.9, 55, 0, 12, 400, 70, 900, 0, 0, {0.1, 0.5, 0.12, 1.4}},
    {"Last one out", "la pièce continue de sonner", kTextures, 9, 2, 802, 2352, 68, 1.3, 55, 0, 12, 400, 70, 900, 0, 0, {0.3, 0.2, 0.1, 1.4}},
    {"Sinkhole", "le sol qui cède", kMachines, 0, 4, 17, 165, 90, 1.2, 10, 0, 6, 250, 75, 250, 0, 0, {0.15, 0, 0, 4}},
    {"Nightbus", "le moteur au ralenti", kMachines, 6, 4, 22, 240, 70, 1, 8, 0, 6, 250, 75, 250, 0, 0, {0.6, 0, 0, 6}},
    {"Alarm", "trois heures du matin", kMachines, 0, 4, 40, 660, 145, 5, 12, 0, 6, 250, 75, 250, 0, 0, {0.1, 0, 0, 3}},
    {"Filed down", "le métal qu'on lime", kMachines, 8, 5, 375, 4620, 132, 2, 20, 0, 6, 250, 75, 250, 0, 0, {0.05, 2.4, 0, 5}},
    {"Vacuum", "l'espace entre deux stations", kMachines, 2, 0, 780, 1560, 30, 0.5, 60, 0, 12, 400, 70, 900, 0, 0, {0.05, 2.8, 0, 1}},
    {"Swarm cell", "mille petites choses", kMachines, 9, 3, 3000, 11000, 40, 0, 50, 0, 12, 400, 70, 900, 0, 0, {0, 3, 0, 1}},
    {"Jaw", "ça mâche", kMachines, 0, 4, 60, 246, 138, 0, 10, 0, 6, 250, 75, 250, 2.6, 3.2, {0.15, 0, 0, 5}},
    {"Mouthpiece", "quelqu'un parle derrière la porte", kMachines, 0, 5, 60, 880, 90, 0, 15, 0, 6, 250, 75, 250, 5.5, 2.4, {0.2, 0.4, 0, 4}},
    {"Pressure drop", "la cabine qui se dépressurise", kMachines, 5, 0, 236, 1200, 80, 3.5, 45, 0, 12, 400, 70, 900, 0.4, 2.8, {0.3, 1.6, 0, 2.2}},
    {"Rebar", "l'armature qu'on frappe", kMachines, 10, 5, 89, 2600, 88, 2.4, 18, 0, 6, 250, 75, 250, 0, 0, {0.1, 1.8, 0, 4.5}},
    {"Ionosphere", "ce qui rebondit sur le ciel", kMachines, 1, 3, 3000, 11000, 55, 0, 60, 0, 12, 400, 70, 900, 0.25, 1.6, {0, 2.2, 0, 1.2}},
    {"Bad tape", "la bande qui a trop servi", kMachines, 7, 4, 75, 720, 75, 1.6, 25, 0, 6, 250, 75, 250, 1.1, 1.2, {0.85, 0.6, 0, 3.2}},
    {"Wire coil", "l'enroulement sous tension", kKeys, 10, 4, 477, 2100, 62, 3.2, 30, 0, 6, 250, 75, 250, 0, 0, {0.35, 0.2, 0, 1.8}},
    {"Ledger", "la colonne de chiffres", kKeys, 0, 5, 165, 2300, 74, 4, 16, 0, 6, 250, 75, 250, 0, 0, {0.55, 0, 0, 2.2}},
    {"Undertow", "le courant qu'on ne voit pas", kBass, 5, 4, 53, 340, 66, 1.8, 12, 0, 6, 250, 75, 250, 0, 0, {0.5, 0.3, 0, 2.6}},
    {"Ferry", "la coque contre le quai", kBass, 1, 5, 39, 400, 58, 1.4, 10, 0, 6, 250, 75, 250, 0, 0, {0.7, 0.5, 0, 3}},
    {"Slow tide", "l'eau qui monte sans bruit", kPads, 6, 4, 602, 1400, 44, 1, 55, 0, 6, 250, 75, 250, 0, 0, {0.25, 0.9, 0, 1.3}},
    {"Greenhouse", "la chaleur sous le verre", kPads, 9, 5, 700, 1900, 50, 1.6, 52, 0, 6, 250, 75, 250, 0, 0, {0.15, 1.4, 0, 1.5}},
    {"Signal fire", "on répond de l'autre colline", kLeads, 0, 4, 321, 2600, 80, 3.4, 20, 0, 6, 250, 75, 250, 0, 0, {0.2, 0, 0, 2.4}},
    {"Reed switch", "le contact qui se ferme", kLeads, 8, 5, 285, 3200, 76, 2.8, 15, 0, 6, 250, 75, 250, 0, 0, {0.3, 0.7, 0, 2}},
    {"Bowstring", "juste avant de lâcher", kPlucked, 0, 4, 71, 1250, 70, 4.2, 24, 0, 6, 250, 75, 250, 0, 0, {0.45, 0, 0, 2.2}},
    {"Shutter", "le volet qu'on rabat", kPlucked, 4, 5, 107, 1800, 66, 3.6, 14, 0, 6, 250, 75, 250, 0, 0, {0.6, 0.4, 0, 2.6}},
    {"Long field", "le champ après la moisson", kTextures, 3, 4, 3000, 5000, 40, 0.8, 55, 0, 6, 250, 75, 250, 0, 0, {0.1, 1.1, 0, 1.2}},
    {"Substation", "le bourdon derrière la clôture", kTextures, 5, 5, 579, 780, 52, 0.6, 50, 0, 6, 250, 75, 250, 0, 0, {0.2, 1.7, 0, 1.6}},
}};

// A linear scan with an exact, case-sensitive comparison of the whole name. Each row's C string is
// wrapped in a string_view, which measures it, and the contents are compared, not the pointers.
// "Init" gives 0 and "Worn threshold" gives 1, while "init" or "Init " give -1. With duplicate
// names the first row wins.
int factoryPresetIndexByName(std::string_view name) {
  // An empty name returns -1 at once, without scanning.
  if (name.empty()) return -1;
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    if (name == std::string_view(kFactoryPresets[i].name)) return i;
  }
  // -1 means no row has that name.
  return -1;
}

// Maps a parameter id to the table column that holds it. Example: for the "Sinkhole" row, kCutoff
// gives 165 and kBody gives 0.0. The character values are not reached here; they stay in the row's
// own array.
double factoryPresetValue(const FactoryPreset& row, int param) {
  switch (param) {
    // body and exciter are cast to double so every case returns the same type as the stored
    // columns.
    case kBody: return static_cast<double>(row.body);
    case kExciter: return static_cast<double>(row.exciter);
    case kBodyDecay: return row.bodyDecay;
    case kCutoff: return row.cutoff;
    case kResonance: return row.resonance;
    case kEnvAmt: return row.envAmt;
    case kSympathy: return row.sympathy;
    case kDamper: return row.damper;
    case kAttack: return row.attack;
    case kEnvDecay: return row.envDecay;
    case kSustain: return row.sustain;
    case kRelease: return row.release;
    case kLfoRate: return row.lfoRate;
    case kLfoAmt: return row.lfoAmt;
    // Ids without a column of their own fall through to the checks below.
    default: break;
  }
  // An id out of range gives 0.0 rather than reaching paramDefault, so any integer can be passed.
  // For example, -1 gives 0.0.
  if (param < 0 || param >= kParamCount) return 0.0;
  // An in-range parameter that the table does not store takes its ordinary default, the same for
  // every row.
  return paramDefault(param);
}

// Compares text with strcmp, not pointers, so a row whose category text equals a listed name
// matches even through another pointer. A row with a Machines category gives 8. -1 when the text
// matches no listed category.
int presetCategoryIndex(const FactoryPreset& row) {
  for (int i = 0; i < kPresetCategoryCount; ++i) {
    if (std::strcmp(row.category, kPresetCategories[i]) == 0) return i;
  }
  return -1;
}

}  // namespace quillimore
