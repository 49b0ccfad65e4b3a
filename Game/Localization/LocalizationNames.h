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
// The language-code table: word separators of name matching, the log line
// of an unknown name, the code's brackets in a full name ("English [en]",
// whose opening text ends with the bracket the splitter looks for) and the
// region brackets of menu paths ("English/Canada" -> "English (Canada)").
inline constexpr char16_t kNameMatchSeparators[] = u" /\\()[]\"',-._";
inline constexpr char16_t kUnknownLanguageLog[] = u"Language not found in the language-code table: ";
inline constexpr char16_t kFullNameOpening[] = u" [";
inline constexpr char16_t kFullNameBracket = u'[';
inline constexpr char16_t kFullNameClosing[] = u"]";
inline constexpr char16_t kMenuRegionOpening[] = u" (";
inline constexpr char16_t kMenuRegionClosing[] = u")";
inline constexpr char16_t kMenuPathSeparator[] = u"/";

// The localization's text tables. The simple form (the spreadsheet
// service's): fixed separators and no quoting.
inline constexpr char16_t kSimpleColumnSeparator[] = u"[*]";
inline constexpr char16_t kSimpleRowTerminator[] = u"[ln]";
inline constexpr char16_t kSimpleHeaderStart[] = u"Key[*]Type[*]Desc";
// A key with this ending holds the touch texts of its term.
inline constexpr char16_t kTouchPostfix[] = u"[touch]";
// A cell starting with this holds a machine-translated text.
inline constexpr char16_t kMachineTranslationMarker[] = u"[auto]";
// Header recognition and the table's error.
inline constexpr char16_t kKeyColumnName[] = u"Key";
inline constexpr char16_t kTypeColumnName[] = u"Type";
inline constexpr char16_t kDescriptionColumnName1[] = u"Desc";
inline constexpr char16_t kDescriptionColumnName2[] = u"Note";
inline constexpr char16_t kBadTableFormat[] = u"Bad format: the header's first column must be the key column";
// The quoted form: characters that make a field quoted (besides the
// separator), and the header template ({0}: the separator).
inline constexpr char16_t kQuotedSpecialCharacters[] = u"\n\r\"";
inline constexpr char16_t kQuotedHeaderTemplate[] = u"Key{0}Type{0}Desc";
// A stored line break in a text line, and the line text readers.
inline constexpr char16_t kLineBreakEscape[] = u"[br]";
inline constexpr char16_t kTextLineComment[] = u"//";
inline constexpr char16_t kTextLineAssignment = u'=';

// Spreadsheet web synchronisation. Player preferences: the last response
// under the data prefix + spreadsheet key, the last attempt's date under the
// date prefix + the source's preference name (scene, joining text, object).
inline constexpr char16_t kWebDataPrefix[] = u"LocalizationWebData_";
inline constexpr char16_t kWebDatePrefix[] = u"LocalizationWebDate_";
inline constexpr char16_t kPreferenceNameJoin[] = u"_";
// The service's request and response: "{url}?action=...&key=...&version=...",
// answered by the no-change reply or by
// "version=V,script=S,[category]Name[/category]<simple table>[end]...".
inline constexpr char16_t kWebUrlTemplate[] = u"{0}?action=GetLanguageSource&key={1}&version={2}";
inline constexpr char16_t kWebForcedVersion[] = u"0";
inline constexpr char16_t kWebNoChangeReply[] = u"NoChanges";
inline constexpr char16_t kWebVersionMarker[] = u"version=";
inline constexpr char16_t kWebScriptVersionMarker[] = u"script=";
inline constexpr char16_t kWebFieldTerminator[] = u",";
inline constexpr char16_t kWebCategoryStart[] = u"[category]";
inline constexpr char16_t kWebCategoryEnd[] = u"[/category]";
inline constexpr char16_t kWebDataEnd[] = u"[end]";
inline constexpr int32_t kWebRequiredScriptVersion = 4;
inline constexpr char16_t kWebUpToDate[] = u"Localization data is up to date";
inline constexpr char16_t kWebInvalidResponse[] = u"Invalid response from the localization web service";
inline constexpr char16_t kWebVersionMismatch[] =
    u"The localization web service speaks another script version; update the game";
inline constexpr char16_t kWebDownloadFailed[] = u"Localization data was not downloaded";
inline constexpr char16_t kWebSuccessPrefix[] = u"Localization data downloaded: ";
inline constexpr char16_t kWebSuccessSuffix[] = u"";
// The upload form: field names in order, the action's value, and the
// separator between the categories of the data.
inline constexpr char16_t kUploadKeyField[] = u"key";
inline constexpr char16_t kUploadActionField[] = u"action";
inline constexpr char16_t kUploadActionValue[] = u"SetLanguageSource";
inline constexpr char16_t kUploadDataField[] = u"data";
inline constexpr char16_t kUploadModeField[] = u"updateMode";
inline constexpr char16_t kUploadSectionSeparator[] = u"[section]";
// The hidden objects that run the localization's routines.
inline constexpr char16_t kLocalizationHostName[] = u"LocalizationCoroutineHost";
inline constexpr char16_t kCoroutineHostName[] = u"CoroutineHost";
// The longest text the URI-data escaper takes, and its error.
inline constexpr int32_t kUriDataMaxLength = 32766;
inline constexpr char kUriDataTooLong[] = "Invalid URI data: the text is longer than 32766 characters";

// The translation service of the first source's web service URL: one text
// ("{url}?action=Translate&from=..&to=..&text=..") or a batch
// ("{url}?action=TranslateBatch&data=" then per request "from:to,to=text",
// requests apart by the request separator, which also parts the answer's
// pieces; a piece's results are apart by the result separator).
inline constexpr char16_t kTranslateUrlTemplate[] = u"{0}?action=Translate&from={1}&to={2}&text={3}";
inline constexpr char16_t kBatchQueryStart[] = u"?action=TranslateBatch&data=";
inline constexpr char16_t kBatchRequestSeparator[] = u"[req]";
inline constexpr char16_t kBatchCodeSeparator[] = u":";
inline constexpr char16_t kBatchTargetSeparator[] = u",";
inline constexpr char16_t kBatchTextSeparator[] = u"=";
inline constexpr char16_t kBatchResultSeparator[] = u"[res]";
inline constexpr char16_t kTranslateErrorPrefix[] = u"Translation failed: ";
inline constexpr char16_t kTranslateHeaderSeparator[] = u": ";
inline constexpr char16_t kTranslateTimedOut[] = u"the translation service did not answer in time";

// Character length of a literal.
template <unsigned N> constexpr int LiteralLength(const char16_t (&)[N])
{
    return static_cast<int>(N - 1);
}
} // namespace kvlocalization
