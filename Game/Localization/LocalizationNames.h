#pragma once

// Every literal by which the localization and the game's data meet: the
// content tool writes its language sources with these names, and the
// localization reads them. Plain UTF-16 texts so that code below the script
// runtime's strings can share them.
namespace kvlocalization
{
// Category of terms without a category path.
inline constexpr char16_t kEmptyCategory[] = u"Default";
// Separators of category paths in term keys; '/' also joins a category and a key.
inline constexpr char16_t kCategorySeparators[] = u"/";
// Separators of the words of a language name, for word-overlap matching.
inline constexpr char16_t kLanguageWordSeparators[] = u" ()[],";
// Where the region part of a language name starts.
inline constexpr char16_t kRegionStart[] = u"([";
// Region names in brackets: the bracket sets, and the texts put around a region that is set.
inline constexpr char16_t kRegionOpeningBrackets[] = u"([";
inline constexpr char16_t kRegionClosingBrackets[] = u")]";
inline constexpr char16_t kRegionOpeningText[] = u"(";
inline constexpr char16_t kRegionClosingText[] = u")";
// Region codes: where the region part of a code starts, and the joining text.
inline constexpr char16_t kCodeSeparators[] = u"-_";
inline constexpr char16_t kCodeJoiningText[] = u"-";
// Joins a scene name or an ancestor's name to an object name in hierarchy paths.
inline constexpr char16_t kHierarchyPathSeparator[] = u"/";
// The player preference holding the language the player chose.
inline constexpr char16_t kLanguagePreferenceKey[] = u"GameLanguage";
// Resource name of the global language source prefab.
inline constexpr char16_t kGlobalSourceName[] = u"Languages";
// The hidden object of the localization asset cache and its delayed clean.
inline constexpr char16_t kAssetCacheObjectName[] = u"LocalizationAssetCache";
inline constexpr char16_t kAssetCacheCleanMethod[] = u"CleanResourceCache";
// A sub-asset in a resource path: "file[name]".
inline constexpr char16_t kSubAssetOpening[] = u"[";
inline constexpr char16_t kSubAssetClosing[] = u"]";
// The break between the lines of a wrapped translation; the right-to-left
// fixer turns it into "\n".
inline constexpr char16_t kLineSeparatorText[] = u"\r\n";
// The version text of the localization.
inline constexpr char16_t kLocalizationVersion[] = u"1.0";
// System-language names renamed before they are matched with the sources' names.
inline constexpr char16_t kSystemLanguageRename1From[] = u"ChineseSimplified";
inline constexpr char16_t kSystemLanguageRename1To[] = u"Chinese (Simplified)";
inline constexpr char16_t kSystemLanguageRename2From[] = u"ChineseTraditional";
inline constexpr char16_t kSystemLanguageRename2To[] = u"Chinese (Traditional)";
// Character length of a literal.
template <unsigned N> constexpr int LiteralLength(const char16_t (&)[N])
{
    return static_cast<int>(N - 1);
}
} // namespace kvlocalization
