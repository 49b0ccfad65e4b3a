/*
 * Builds the social records, renders them as text and describes them to the script runtime. The
 * shorter ctor overloads pass placeholder values on to the fullest one, so a new record has usable
 * strings and arrays before any service data arrives. The ToString_impl methods box their values
 * and pass them to JoinParts, which makes one string of them. The RegisterClass methods map C++
 * members to the names scripts use, and RegisterSocialRecordTypes at the end adds each type to an
 * image.
 */
#include "ScriptAPI/Social/SocialRecords.h"

#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <initializer_list>
#include <string>

namespace KavelEngine::SocialPlatforms
{
void UserProfile::ctor()
{
    // Allocation and construction are two steps in this runtime: NewObject yields the object and
    // ctor must then be called to set it up.
    auto* picture = kvapi::NewObject<Texture2D>();
    picture->ctor(32, 32);
    // An ordinary call of the five-argument overload on this same object, not the creation of a
    // second one. UserPresence declares no enumerators, so the state is given as a cast number.
    ctor(srt::StringNew(kPlaceholderUserName), srt::StringNew(kPlaceholderUserId), false, UserPresence(3), picture);
}

// Keeps the references it is given, without copying the string or texture objects and without
// checking them for null.
void UserProfile::ctor(srt::String* name, srt::String* userId, bool friend_, UserPresence presence, Texture2D* picture)
{
    userName = name;
    id = userId;
    isFriend = friend_;
    state = presence;
    image = picture;
}

void LocalUser::ctor()
{
    // The base part has to be set up explicitly, since ctor is a normal method and nothing chains
    // it. The qualification matters too: LocalUser::ctor hides the base overloads, so a bare
    // ctor() would call itself without end.
    UserProfile::ctor();
    // An empty array rather than null, so get_friends gives something that can be iterated before
    // any friends have been loaded.
    friends = kvapi::NewArray<UserProfile*>(0);
    authenticated = false;
    underage = false;
}

// Stores the percentage and the completed flag independently. No range check is made on percent,
// and neither value is derived from the other.
void Achievement::ctor(srt::String* achievementId, double percent, bool isCompleted, bool isHidden, srt::DateTime date)
{
    id = achievementId;
    percentCompleted = percent;
    completed = isCompleted;
    hidden = isHidden;
    lastReportedDate = date;
}

void Achievement::ctor(srt::String* achievementId, double percent)
{
    // The completed flag stays false whatever the percentage: ctor(id, 100.0) yields
    // percentCompleted 100 and completed false. The empty braces value-initialize the date.
    ctor(achievementId, percent, false, false, srt::DateTime{});
}

void Achievement::ctor()
{
    // Goes through the two-argument overload, which in turn calls the full one. A new achievement
    // therefore has the id "unknown", 0 percent, both flags false and the minimum date.
    ctor(srt::StringNew(kPlaceholderRecordId), 0.0);
}

// The flag comes before the points here, whereas ToString_impl prints the points first. Since bool
// and int32_t convert to each other silently, swapped arguments would still compile.
void AchievementDescription::ctor(srt::String* descriptionId, srt::String* titleText, Texture2D* picture,
                                  srt::String* achieved, srt::String* unachieved, bool isHidden, int32_t pointValue)
{
    id = descriptionId;
    title = titleText;
    image = picture;
    achievedDescription = achieved;
    unachievedDescription = unachieved;
    hidden = isHidden;
    points = pointValue;
}

void Score::ctor(srt::String* leaderboard, int64_t scoreValue)
{
    // The date is the moment of construction, so two scores built this way with equal arguments
    // can still differ. The rank of -1 marks a score without a position, which keeps it distinct
    // from a first rank of 0 or 1.
    ctor(leaderboard, scoreValue, srt::StringNew(kPlaceholderUserId), srt::DateTime::get_Now(), srt::StringNew(""), -1);
}

void Score::ctor(srt::String* leaderboard, int64_t scoreValue, srt::String* user, srt::DateTime when,
                 srt::String* formatted, int32_t position)
{
    leaderboardID = leaderboard;
    value = scoreValue;
    userID = user;
    date = when;
    formattedValue = formatted;
    rank = position;
}

void Leaderboard::ctor()
{
    // Id and title both start as the "unknown" placeholder; set_id and SetTitle replace them
    // separately, so changing one leaves the other as it is.
    id = srt::StringNew(kPlaceholderRecordId);
    // The first argument is the start and the second a count, not an end: (1, 10) covers positions
    // 1 to 10, and (11, 10) would cover 11 to 20.
    range.ctor(1, 10);
    userFilter = kvapi::NewArray<srt::String*>(0);
    // The enum has no enumerators, so the scopes are cast from numbers. These are the service's
    // own values and have to match what it expects.
    timeScope = LeaderboardTimeScope(2);
    playerScope = LeaderboardPlayerScope(0);
    loading = false;
    auto* local = kvapi::NewObject<Score>();
    // The board's own score is a real Score object with value 0, rank -1 and the placeholder ids,
    // so get_localUserScore does not return null on a new board.
    local->ctor(srt::StringNew(kPlaceholderRecordId), 0);
    localUserScore = local;
    maxRange = 0;
    // Must not be null: ToString_impl reads the length of this array and of userFilter, and raises
    // an exception if either is missing.
    scores = kvapi::NewArray<srt::Object*>(0);
    title = srt::StringNew(kPlaceholderRecordId);
}

// ---- String forms ----

namespace
{
// Between the fields of the plain string forms.
constexpr const char* kSeparator = " - ";

// The parts' string forms one after another, as the runtime concatenates an
// object array: a null part adds nothing.
srt::String* JoinParts(std::initializer_list<srt::Object*> parts)
{
    // Gathers the text as UTF-8 in a native string and creates one runtime string at the end,
    // instead of a new runtime string for each part.
    std::string text;
    // Only the null part itself is skipped; the separators around it are parts of their own and
    // stay. With a null id and the title "T", a description therefore begins with " - T - ".
    for (srt::Object* part : parts)
        if (part != nullptr)
            text += srt::StringToUTF8(srt::ObjectToString(part));
    return srt::StringNew(text.c_str());
}

// Wraps a literal as a runtime object, because a part list holds srt::Object pointers and a bare
// character pointer would not convert to one.
srt::Object* Text(const char* literal)
{
    return srt::StringNew(literal);
}
} // namespace

// LocalUser registers no ToString of its own, so a local user prints in this form too, without its
// friends or its authenticated and underage flags.
srt::String* UserProfile::ToString_impl()
{
    // The id comes first, although ctor takes the name first. Value types such as the flag and the
    // presence must be boxed before they can stand in the object list, while strings go in as they
    // are.
    return JoinParts({id, Text(kSeparator), userName, Text(kSeparator), srt::Box(isFriend), Text(kSeparator),
                      srt::Box(state)});
}

srt::String* Achievement::ToString_impl()
{
    // Prints the stored flag and percentage side by side, so an achievement set to 100 percent
    // through set_percentCompleted can still show as not completed.
    return JoinParts({id, Text(kSeparator), srt::Box(percentCompleted), Text(kSeparator), srt::Box(completed),
                      Text(kSeparator), srt::Box(hidden), Text(kSeparator), srt::Box(lastReportedDate)});
}

srt::String* AchievementDescription::ToString_impl()
{
    // The image is the one field left out. Points come before the hidden flag, the reverse of
    // their order in ctor.
    return JoinParts({id, Text(kSeparator), title, Text(kSeparator), achievedDescription, Text(kSeparator),
                      unachievedDescription, Text(kSeparator), srt::Box(points), Text(kSeparator), srt::Box(hidden)});
}

srt::String* Score::ToString_impl()
{
    // A labelled form, unlike the records above. It prints the raw value and leaves formattedValue
    // out; a null board or user leaves its label with nothing after it.
    return JoinParts({Text("Rank: "), srt::Box(rank), Text(", Value: "), srt::Box(value), Text(", Leaderboard: "),
                      leaderboardID, Text(", User: "), userID, Text(", Date: "), srt::Box(date)});
}

srt::String* Leaderboard::ToString_impl()
{
    // Both lengths are read before any text is built, so a null array raises its exception here
    // and no partial string is made.
    const int32_t scoreCount = srt::Checked(scores)->Length();
    const int32_t filterCount = srt::Checked(userFilter)->Length();
    // The arrays appear as counts, not as their elements, and localUserScore is not shown. A new
    // board gives "Range from: 1", "Range count: 10", "Max range: 0" and "Scores: 0".
    return JoinParts({Text("ID: "), id, Text(", Title: "), title, Text(", Loading: "), srt::Box(loading),
                      Text(", Range from: "), srt::Box(range.from), Text(", Range count: "), srt::Box(range.count),
                      Text(", Max range: "), srt::Box(maxRange), Text(", Scores: "), srt::Box(scoreCount),
                      Text(", Player scope: "), srt::Box(playerScope), Text(", Time scope: "), srt::Box(timeScope),
                      Text(", User filter: "), srt::Box(filterCount)});
}

// ---- Registration ----

void IUserProfile::RegisterClass(srt::ClassBuilder<IUserProfile>& c)
{
    // An abstract method has only a signature and a name. An implementing class has to register a
    // method of the same name and signature, as UserProfile does for these five getters.
    c.abstract_method<srt::String*()>("get_userName");
    c.abstract_method<srt::String*()>("get_id");
    c.abstract_method<bool()>("get_isFriend");
    c.abstract_method<UserPresence()>("get_state");
    c.abstract_method<Texture2D*()>("get_image");
}

void ILocalUser::RegisterClass(srt::ClassBuilder<ILocalUser>& c)
{
    // A local user has to be a user profile as well. LocalUser satisfies this half through its
    // base class UserProfile and adds only the two methods below itself.
    c.implements<IUserProfile>();
    c.abstract_method<void(KavelEngine::EventAction<bool>*)>("Authenticate");
    c.abstract_method<bool()>("get_authenticated");
}

void IAchievement::RegisterClass(srt::ClassBuilder<IAchievement>& c)
{
    // Getters only. The setters for id and percentage are registered on Achievement, so code
    // holding just this interface cannot change them.
    c.abstract_method<srt::String*()>("get_id");
    c.abstract_method<double()>("get_percentCompleted");
    c.abstract_method<bool()>("get_completed");
    c.abstract_method<bool()>("get_hidden");
    c.abstract_method<srt::DateTime()>("get_lastReportedDate");
}

void IAchievementDescription::RegisterClass(srt::ClassBuilder<IAchievementDescription>& c)
{
    c.abstract_method<srt::String*()>("get_id");
    c.abstract_method<srt::String*()>("get_title");
    c.abstract_method<Texture2D*()>("get_image");
    c.abstract_method<srt::String*()>("get_achievedDescription");
    c.abstract_method<srt::String*()>("get_unachievedDescription");
    c.abstract_method<bool()>("get_hidden");
    c.abstract_method<int32_t()>("get_points");
}

void IScore::RegisterClass(srt::ClassBuilder<IScore>& c)
{
    c.abstract_method<srt::String*()>("get_leaderboardID");
    // 64 bits wide, as in Score::value; a narrower type here would cut off large scores for
    // callers that use the interface.
    c.abstract_method<int64_t()>("get_value");
    c.abstract_method<srt::DateTime()>("get_date");
    c.abstract_method<srt::String*()>("get_formattedValue");
    c.abstract_method<srt::String*()>("get_userID");
    c.abstract_method<int32_t()>("get_rank");
}

void ILeaderboard::RegisterClass(srt::ClassBuilder<ILeaderboard>& c)
{
    // Describes what to load, not what was loaded: the scores, title and loading flag can be read
    // only from the Leaderboard class.
    c.abstract_method<srt::String*()>("get_id");
    c.abstract_method<LeaderboardPlayerScope()>("get_playerScope");
    c.abstract_method<LeaderboardRange()>("get_range");
    c.abstract_method<LeaderboardTimeScope()>("get_timeScope");
}

void LeaderboardRange::RegisterClass(srt::ClassBuilder<LeaderboardRange>& c)
{
    // Registered without srt::Private, unlike the fields of the record classes, so the type offers
    // its two values directly and has no getters.
    c.field<&LeaderboardRange::from>("from");
    c.field<&LeaderboardRange::count>("count");
    c.constructor<&LeaderboardRange::ctor>();
}

void UserProfile::RegisterClass(srt::ClassBuilder<UserProfile>& c)
{
    c.implements<IUserProfile>();
    // The fields are listed in the order of their declaration in the struct. A field added to the
    // struct needs its own line here, at the matching place.
    c.field<&UserProfile::userName>("userName", srt::Private);
    c.field<&UserProfile::id>("id", srt::Private);
    c.field<&UserProfile::isFriend>("isFriend", srt::Private);
    c.field<&UserProfile::state>("state", srt::Private);
    c.field<&UserProfile::image>("image", srt::Private);
    // The cast picks one ctor overload; without it the address of an overloaded member is
    // ambiguous and the template argument does not compile.
    c.constructor<static_cast<void (UserProfile::*)()>(&UserProfile::ctor)>();
    c.constructor<static_cast<void (UserProfile::*)(srt::String*, srt::String*, bool, UserPresence, Texture2D*)>(
        &UserProfile::ctor)>();
    c.method<&UserProfile::get_userName>("get_userName");
    c.method<&UserProfile::get_id>("get_id");
    c.method<&UserProfile::get_isFriend>("get_isFriend");
    c.method<&UserProfile::get_state>("get_state");
    c.method<&UserProfile::get_image>("get_image");
    c.method<&UserProfile::SetUserName>("SetUserName");
    c.method<&UserProfile::SetUserID>("SetUserID");
    c.method<&UserProfile::SetImage>("SetImage");
    // The C++ method is called ToString_impl, but the string is the name under which the runtime
    // finds the override. The strings do not follow when a C++ member is renamed.
    c.virtual_method<&UserProfile::ToString_impl>("ToString");
}

void LocalUser::RegisterClass(srt::ClassBuilder<LocalUser>& c)
{
    // The inherited fields, getters and ToString come with UserProfile and are not registered
    // again.
    c.extends<UserProfile>().implements<ILocalUser>();
    c.field<&LocalUser::friends>("friends", srt::Private);
    c.field<&LocalUser::authenticated>("authenticated", srt::Private);
    c.field<&LocalUser::underage>("underage", srt::Private);
    // Needs no cast: LocalUser declares a single ctor, and that one hides the base overloads.
    c.constructor<&LocalUser::ctor>();
    c.method<&LocalUser::Authenticate>("Authenticate");
    c.method<&LocalUser::get_authenticated>("get_authenticated");
    c.method<&LocalUser::get_underage>("get_underage");
    c.method<&LocalUser::get_friends>("get_friends");
    c.method<&LocalUser::SetFriends>("SetFriends");
    c.method<&LocalUser::SetAuthenticated>("SetAuthenticated");
    c.method<&LocalUser::SetUnderage>("SetUnderage");
}

void Achievement::RegisterClass(srt::ClassBuilder<Achievement>& c)
{
    c.implements<IAchievement>();
    c.field<&Achievement::completed>("completed", srt::Private);
    c.field<&Achievement::hidden>("hidden", srt::Private);
    c.field<&Achievement::lastReportedDate>("lastReportedDate", srt::Private);
    c.field<&Achievement::id>("id", srt::Private);
    c.field<&Achievement::percentCompleted>("percentCompleted", srt::Private);
    // The three overloads are separate constructors for scripts. Their signatures are spelled out
    // in the casts, so a changed parameter in the header has to be changed here as well.
    c.constructor<static_cast<void (Achievement::*)(srt::String*, double, bool, bool, srt::DateTime)>(
        &Achievement::ctor)>();
    c.constructor<static_cast<void (Achievement::*)(srt::String*, double)>(&Achievement::ctor)>();
    c.constructor<static_cast<void (Achievement::*)()>(&Achievement::ctor)>();
    c.method<&Achievement::get_id>("get_id");
    c.method<&Achievement::set_id>("set_id");
    c.method<&Achievement::get_percentCompleted>("get_percentCompleted");
    c.method<&Achievement::set_percentCompleted>("set_percentCompleted");
    // The completed flag, hidden flag and date have getters but no setters, so for scripts they
    // are fixed by the constructor.
    c.method<&Achievement::get_completed>("get_completed");
    c.method<&Achievement::get_hidden>("get_hidden");
    c.method<&Achievement::get_lastReportedDate>("get_lastReportedDate");
    c.virtual_method<&Achievement::ToString_impl>("ToString");
}

void AchievementDescription::RegisterClass(srt::ClassBuilder<AchievementDescription>& c)
{
    c.implements<IAchievementDescription>();
    c.field<&AchievementDescription::title>("title", srt::Private);
    c.field<&AchievementDescription::image>("image", srt::Private);
    c.field<&AchievementDescription::achievedDescription>("achievedDescription", srt::Private);
    c.field<&AchievementDescription::unachievedDescription>("unachievedDescription", srt::Private);
    c.field<&AchievementDescription::hidden>("hidden", srt::Private);
    c.field<&AchievementDescription::points>("points", srt::Private);
    c.field<&AchievementDescription::id>("id", srt::Private);
    // There is only the full constructor, so a script has to supply every value, and no
    // placeholder form exists for this type.
    c.constructor<&AchievementDescription::ctor>();
    c.method<&AchievementDescription::get_id>("get_id");
    c.method<&AchievementDescription::set_id>("set_id");
    c.method<&AchievementDescription::get_title>("get_title");
    c.method<&AchievementDescription::get_image>("get_image");
    c.method<&AchievementDescription::get_achievedDescription>("get_achievedDescription");
    c.method<&AchievementDescription::get_unachievedDescription>("get_unachievedDescription");
    c.method<&AchievementDescription::get_hidden>("get_hidden");
    c.method<&AchievementDescription::get_points>("get_points");
    // Lets the picture be put in after construction, which suits a texture that is delivered
    // separately from the text of its description.
    c.method<&AchievementDescription::SetImage>("SetImage");
    c.virtual_method<&AchievementDescription::ToString_impl>("ToString");
}

void Score::RegisterClass(srt::ClassBuilder<Score>& c)
{
    c.implements<IScore>();
    c.field<&Score::date>("date", srt::Private);
    c.field<&Score::formattedValue>("formattedValue", srt::Private);
    c.field<&Score::userID>("userID", srt::Private);
    c.field<&Score::rank>("rank", srt::Private);
    c.field<&Score::leaderboardID>("leaderboardID", srt::Private);
    c.field<&Score::value>("value", srt::Private);
    c.constructor<static_cast<void (Score::*)(srt::String*, int64_t)>(&Score::ctor)>();
    c.constructor<static_cast<void (Score::*)(srt::String*, int64_t, srt::String*, srt::DateTime, srt::String*,
                                              int32_t)>(&Score::ctor)>();
    c.method<&Score::get_leaderboardID>("get_leaderboardID");
    // Board and value can be changed later. User, date, formatted text and rank have no setters,
    // so changing the value leaves an earlier formatted text in place.
    c.method<&Score::set_leaderboardID>("set_leaderboardID");
    c.method<&Score::get_value>("get_value");
    c.method<&Score::set_value>("set_value");
    c.method<&Score::get_date>("get_date");
    c.method<&Score::get_formattedValue>("get_formattedValue");
    c.method<&Score::get_userID>("get_userID");
    c.method<&Score::get_rank>("get_rank");
    c.virtual_method<&Score::ToString_impl>("ToString");
}

void Leaderboard::RegisterClass(srt::ClassBuilder<Leaderboard>& c)
{
    // The four getters the interface asks for are get_id, get_playerScope, get_range and
    // get_timeScope; the other methods belong to the class alone.
    c.implements<ILeaderboard>();
    c.field<&Leaderboard::loading>("loading", srt::Private);
    c.field<&Leaderboard::localUserScore>("localUserScore", srt::Private);
    c.field<&Leaderboard::maxRange>("maxRange", srt::Private);
    c.field<&Leaderboard::scores>("scores", srt::Private);
    c.field<&Leaderboard::title>("title", srt::Private);
    c.field<&Leaderboard::userFilter>("userFilter", srt::Private);
    c.field<&Leaderboard::id>("id", srt::Private);
    c.field<&Leaderboard::playerScope>("playerScope", srt::Private);
    c.field<&Leaderboard::range>("range", srt::Private);
    c.field<&Leaderboard::timeScope>("timeScope", srt::Private);
    c.constructor<&Leaderboard::ctor>();
    c.method<&Leaderboard::get_id>("get_id");
    c.method<&Leaderboard::set_id>("set_id");
    c.method<&Leaderboard::get_playerScope>("get_playerScope");
    c.method<&Leaderboard::set_playerScope>("set_playerScope");
    c.method<&Leaderboard::get_range>("get_range");
    c.method<&Leaderboard::set_range>("set_range");
    c.method<&Leaderboard::get_timeScope>("get_timeScope");
    c.method<&Leaderboard::set_timeScope>("set_timeScope");
    // There is no matching setter, so a script can read the filter array but cannot replace it
    // through a method.
    c.method<&Leaderboard::GetUserFilter>("GetUserFilter");
    c.method<&Leaderboard::get_loading>("get_loading");
    c.method<&Leaderboard::get_localUserScore>("get_localUserScore");
    c.method<&Leaderboard::get_maxRange>("get_maxRange");
    c.method<&Leaderboard::get_scores>("get_scores");
    c.method<&Leaderboard::get_title>("get_title");
    // The Set methods from here on take results of a load, while the set_ methods above take the
    // settings of a request.
    c.method<&Leaderboard::SetLocalUserScore>("SetLocalUserScore");
    c.method<&Leaderboard::SetMaxRange>("SetMaxRange");
    c.method<&Leaderboard::SetScores>("SetScores");
    c.method<&Leaderboard::SetTitle>("SetTitle");
    c.virtual_method<&Leaderboard::ToString_impl>("ToString");
}
} // namespace KavelEngine::SocialPlatforms

namespace kvapi
{
void RegisterSocialRecordTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::SocialPlatforms;
    constexpr const char* ns = "KavelEngine.SocialPlatforms";
    // The empty builder callbacks register the enum types without any named values, in line with
    // the empty C++ enums.
    image.add_enum<UserPresence>(ns, "UserPresence", [](srt::EnumBuilder<UserPresence>&) {});
    image.add_enum<LeaderboardPlayerScope>(ns, "LeaderboardPlayerScope",
                                           [](srt::EnumBuilder<LeaderboardPlayerScope>&) {});
    image.add_enum<LeaderboardTimeScope>(ns, "LeaderboardTimeScope", [](srt::EnumBuilder<LeaderboardTimeScope>&) {});
    // Interfaces go in ahead of the classes that implement them, and UserProfile ahead of
    // LocalUser, which extends it. A new type belongs after the ones its RegisterClass refers to.
    image.add<IUserProfile>(ns, "IUserProfile");
    image.add<ILocalUser>(ns, "ILocalUser");
    image.add<IAchievement>(ns, "IAchievement");
    image.add<IAchievementDescription>(ns, "IAchievementDescription");
    image.add<IScore>(ns, "IScore");
    image.add<ILeaderboard>(ns, "ILeaderboard");
    image.add<LeaderboardRange>(ns, "LeaderboardRange");
    image.add<UserProfile>(ns, "UserProfile");
    image.add<LocalUser>(ns, "LocalUser");
    image.add<Achievement>(ns, "Achievement");
    image.add<AchievementDescription>(ns, "AchievementDescription");
    image.add<Score>(ns, "Score");
    image.add<Leaderboard>(ns, "Leaderboard");
}
} // namespace kvapi
