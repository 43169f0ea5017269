/*
 * Turns the group part of a study file's JSON into a checked choice of who is compared with whom,
 * and writes that choice back as JSON. readGroupStatistics gathers the groups either from the
 * subjects or from one table through readGroupLists, lets readParameters fill the numbers and the
 * contrast, and then numbers the two groups. Problems go to the caller's sink and reading mostly
 * carries on, so one pass can report several. The caller's choice is replaced as a whole; it stays
 * untouched when groups are given in two ways, together with a model, or in a number other than
 * two.
 */
#include "tools/batch/groupchoice.h"

#include "tools/batch/messagetext.h"
#include "tools/batch/numberkeys.h"

#include "core/validation.h"

#include <QHash>
#include <QMap>
#include <QSet>


namespace batch {
namespace {

const QString GroupsKey = QStringLiteral("groups");
const QString StatisticsKey = QStringLiteral("group_statistics");
const QString SubjectKey = QStringLiteral("group");
const QString ModelKey = QStringLiteral("model");

// One accepted spelling of a tail. Several rows may share a tail: reading accepts all of them,
// while writing takes the first row that matches, so the order of the rows decides the recorded
// name.
struct TailName
{
    const char *name;
    tessela::groupstats::Tail tail;
};
// A t contrast's positive side is the first group greater for two groups.
const TailName TailNames[] = {{"both", tessela::groupstats::Tail::Both},
                              {"positive", tessela::groupstats::Tail::FirstGreater},
                              {"negative", tessela::groupstats::Tail::SecondGreater},
                              {"first_greater", tessela::groupstats::Tail::FirstGreater},
                              {"second_greater", tessela::groupstats::Tail::SecondGreater}};

struct SizeName
{
    const char *name;
    tessela::glm::ComponentSize size;
};
const SizeName SizeNames[] = {{"edges", tessela::glm::ComponentSize::Edges},
                              {"intensity", tessela::glm::ComponentSize::Intensity}};

// A study that says first_greater is read as FirstGreater and recorded as positive, because that
// row stands earlier in the table. A tail without a row gives an empty string.
QString tailName(tessela::groupstats::Tail tail)
{
    for (const TailName &entry : TailNames) {
        if (entry.tail == tail)
            return QLatin1String(entry.name);
    }
    return QString();
}

// The group of each subject by name, from "groups": {"name": [subjects]}.
void readGroupLists(const QJsonValue &value, const QStringList &names, QMap<QString, QStringList> *groups,
                    QVector<QString> *groupOf, const ProblemSink &problem)
{
    const QString place = quoted(GroupsKey);
    if (!value.isObject()) {
        problem(place, QStringLiteral("expected {\"GROUP\": [subject names], \"OTHER GROUP\": [subject names]}"));
        return;
    }
    const QJsonObject object = value.toObject();
    // Looked up, not searched: the lists may name 100,000 subjects.
    QHash<QString, int> indexOf;
    // Walks backwards because insert replaces an earlier entry: with names a, b, a the index 2
    // stored for a is overwritten by 0, so a repeated name means its first subject.
    for (int s = names.size() - 1; s >= 0; --s)
        indexOf.insert(names.at(s), s);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString at = place + QStringLiteral(".") + quoted(it.key());
        // An empty string in groupOf stands for no group, so a blank name cannot be let in.
        // Trimming serves the test alone; the group keeps its name as written, and names that
        // differ in spaces are different groups.
        if (it.key().trimmed().isEmpty()) {
            problem(at, QStringLiteral("a group needs a name"));
            continue;
        }
        if (!it.value().isArray()) {
            problem(at, QStringLiteral("expected a list of subject names"));
            continue;
        }
        const QJsonArray list = it.value().toArray();
        for (int k = 0; k < list.size(); ++k) {
            const QString name = list.at(k).toString();
            // -1 covers both an item that is not a string and a name the study lacks. The branches
            // below tell them apart, and both must come before groupOf is indexed with the number.
            const int subject = list.at(k).isString() ? indexOf.value(name, -1) : -1;
            const QString item = at + QStringLiteral("[%1]").arg(k);
            if (!list.at(k).isString()) {
                problem(item, QStringLiteral("expected a subject name"));
            } else if (subject < 0) {
                problem(item, QStringLiteral("no subject named %1 in \"subjects\"").arg(quoted(name)));
            } else if (!(*groupOf)[subject].isEmpty()) {
                // The earlier entry stands and this item is dropped. The same group means a repeat
                // within one list, another group a subject claimed twice.
                problem(item, (*groupOf)[subject] == it.key()
                                  ? QStringLiteral("%1 is listed twice").arg(quoted(name))
                                  : QStringLiteral("%1 is already in group %2; a subject belongs to one group")
                                        .arg(quoted(name), quoted((*groupOf)[subject])));
            } else {
                (*groupOf)[subject] = it.key();
                (*groups)[it.key()].append(name);
            }
        }
        // operator[] is called for its side effect: it enters the group with no subjects, so that
        // the check of the groups' sizes gets to see it.
        if (list.isEmpty())
            (*groups)[it.key()];
    }
}

// "group_statistics": {"threshold", "permutations", "seed", "alpha", "fdr_q", "tail", "component_size",
// "contrast"}.
void readParameters(const QJsonValue &value, GroupStatisticsChoice *choice, QStringList *contrast,
                    const ProblemSink &problem)
{
    const QString place = quoted(StatisticsKey);
    if (!value.isObject()) {
        problem(place, QStringLiteral("expected an object such as {\"threshold\": 3, \"permutations\": 5000}"));
        return;
    }
    const QJsonObject object = value.toObject();
    const QStringList known{QStringLiteral("threshold"), QStringLiteral("permutations"),   QStringLiteral("seed"),
                            QStringLiteral("alpha"),     QStringLiteral("fdr_q"),          QStringLiteral("tail"),
                            QStringLiteral("component_size"), QStringLiteral("contrast")};
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key()))
            problem(place, QStringLiteral("unknown key %1; known are %2").arg(quoted(it.key()), known.join(", ")));
    }
    const auto at = [&](const char *key) { return place + QStringLiteral(".") + quoted(QLatin1String(key)); };
    core::GroupStatisticsParameters &chosen = choice->parameters;
    // The values have to be in chosen before core::validate looks at them, and its findings are
    // then reported under the key they concern. The tail and the component size are read
    // afterwards, so validation sees what they held before.
    NumberKeys numbers(object);
    numbers.read("threshold", core::ChoiceField::Threshold, &chosen.threshold);
    numbers.read("alpha", core::ChoiceField::Alpha, &chosen.alpha);
    numbers.read("fdr_q", core::ChoiceField::FdrQ, &chosen.fdrQ);
    numbers.read("permutations", core::ChoiceField::Permutations, &chosen.permutations);
    numbers.read("seed", core::ChoiceField::PermutationSeed, &chosen.seed);
    numbers.report(core::validate(chosen), [&](const char *key, const QString &reason) { problem(at(key), reason); });

    if (object.contains(QLatin1String("tail"))) {
        const QString name = object.value(QLatin1String("tail")).toString();
        // A value that is not a string becomes an empty one, matches no row and is reported like
        // an unknown name; the earlier tail then stays.
        bool found = false;
        for (const TailName &entry : TailNames) {
            if (name == QLatin1String(entry.name)) {
                chosen.tail = entry.tail;
                found = true;
            }
        }
        if (!found)
            problem(at("tail"), QStringLiteral("expected one of both, positive, negative (for two groups also "
                                               "first_greater, second_greater)"));
    }
    if (object.contains(QLatin1String("component_size"))) {
        const QString name = object.value(QLatin1String("component_size")).toString();
        bool found = false;
        for (const SizeName &entry : SizeNames) {
            if (name == QLatin1String(entry.name)) {
                chosen.componentSize = entry.size;
                found = true;
            }
        }
        if (!found)
            problem(at("component_size"), QStringLiteral("expected edges or intensity"));
    }
    if (object.contains(QLatin1String("contrast"))) {
        const QJsonArray list = object.value(QLatin1String("contrast")).toArray();
        // On a refusal contrast stays empty, which the caller takes as none given. Two equal names
        // are refused too, and the caller relies on that when it puts the contrast in place of the
        // group order.
        if (!object.value(QLatin1String("contrast")).isArray() || list.size() != 2 || !list.at(0).isString()
            || !list.at(1).isString() || list.at(0) == list.at(1))
            problem(at("contrast"), QStringLiteral("expected the two groups' names, the first minus the second, such "
                                                   "as [\"patients\", \"controls\"]"));
        else
            *contrast = QStringList{list.at(0).toString(), list.at(1).toString()};
    }
}

} // namespace

QVector<int> GroupStatisticsChoice::members(int group) const
{
    // With membership 0, -1, 1, 0 group 0 gives the indices 0 and 3 and group 1 gives 2.
    QVector<int> indices;
    for (int s = 0; s < membership.size(); ++s) {
        if (membership.at(s) == group)
            indices.append(s);
    }
    return indices;
}

QStringList groupTopKeys()
{
    return {GroupsKey, StatisticsKey, ModelKey};
}

QString groupSubjectKey()
{
    return SubjectKey;
}

void readGroupStatistics(const QJsonObject &top, const QJsonArray &subjects, const QStringList &names,
                         GroupStatisticsChoice *choice, const ProblemSink &problem)
{
    // Collected apart from choice, and its model is not filled here: assigning result also resets
    // the caller's model, so a model has to be put in after this call.
    GroupStatisticsChoice result;
    QMap<QString, QStringList> groups;
    QVector<QString> groupOf(names.size());
    QStringList order; // the groups in order of their first subject

    bool perSubject = false;
    for (int s = 0; s < subjects.size() && s < names.size(); ++s) {
        const QJsonValue value = subjects.at(s).toObject().value(SubjectKey);
        if (value.isUndefined())
            continue;
        // Set before the value is checked, so an unusable group key still counts as groups given
        // and does not bring the message about missing groups on top.
        perSubject = true;
        const QString place = QStringLiteral("subjects[%1]%2: \"group\"")
                                  .arg(s)
                                  .arg(names.at(s).isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names.at(s)));
        if (!value.isString() || value.toString().trimmed().isEmpty()) {
            problem(place, QStringLiteral("expected the name of the subject's group"));
            continue;
        }
        groupOf[s] = value.toString();
        groups[value.toString()].append(names.at(s));
    }
    if (top.contains(GroupsKey)) {
        if (perSubject) {
            problem(quoted(GroupsKey), QStringLiteral("the subjects also have \"group\" keys; give the groups in one "
                                                      "place or the other"));
            return;
        }
        readGroupLists(top.value(GroupsKey), names, &groups, &groupOf, problem);
    }
    const bool given = top.contains(GroupsKey) || perSubject;
    if (top.contains(ModelKey)) {
        if (given) {
            problem(quoted(ModelKey), QStringLiteral("the study also gives groups; a model with a group column "
                                                     "(\"columns\": [\"group\"]) tests them as the groups do, so "
                                                     "give one or the other"));
            return;
        }
        // A model takes the parameters but not a contrast of two group names. Such a contrast is
        // reported, and the choice is still marked as requested, with groups and membership empty.
        QStringList contrast;
        if (top.contains(StatisticsKey))
            readParameters(top.value(StatisticsKey), &result, &contrast, problem);
        if (!contrast.isEmpty())
            problem(quoted(StatisticsKey) + QStringLiteral(".\"contrast\""),
                    QStringLiteral("names two groups; a model's contrasts are its own (\"model\".\"contrasts\")"));
        result.requested = true;
        *choice = result;
        return;
    }
    if (!given) {
        if (top.contains(StatisticsKey))
            problem(quoted(StatisticsKey), QStringLiteral("no groups to compare and no model: give \"groups\": "
                                                          "{\"GROUP\": [subject names], ...}, a \"group\" key per "
                                                          "subject or a \"model\""));
        *choice = result;
        return;
    }
    // groups is a QMap and iterates by name, so the order is taken from the subjects: with groupOf
    // b, none, a, b it becomes b, a, and differences are b minus a unless a contrast says
    // otherwise.
    QSet<QString> ordered;
    for (const QString &group : groupOf) {
        if (!group.isEmpty() && !ordered.contains(group)) {
            ordered.insert(group);
            order.append(group);
        }
    }
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (!ordered.contains(it.key()))
            order.append(it.key()); // an empty group, reported below
    }

    QStringList contrast;
    if (top.contains(StatisticsKey))
        readParameters(top.value(StatisticsKey), &result, &contrast, problem);

    const QString groupsPlace = top.contains(GroupsKey) ? quoted(GroupsKey) : QStringLiteral("\"subjects\"");
    QVector<int> sizes;
    for (const QString &group : qAsConst(order))
        sizes.append(groups.value(group).size());
    const QVector<core::ChoiceProblem> groupProblems = core::validateGroups(order, sizes);
    for (const core::ChoiceProblem &refusal : groupProblems)
        problem(groupsPlace, refusal.reason);
    // What follows numbers exactly two groups; with any other count the caller's choice is left as
    // it was.
    if (groups.size() != 2)
        return;
    if (!contrast.isEmpty()) {
        for (const QString &group : qAsConst(contrast)) {
            if (!order.contains(group))
                problem(quoted(StatisticsKey) + QStringLiteral(".\"contrast\""),
                        QStringLiteral("no group named %1; the groups are %2")
                            .arg(quoted(group), order.join(QStringLiteral(", "))));
        }
        // The two contrast names are distinct and both among the two groups, so this is at most a
        // swap: order controls, patients with the contrast patients, controls makes patients group
        // 0. A contrast with an unknown name leaves the order alone.
        if (order.contains(contrast.at(0)) && order.contains(contrast.at(1)))
            order = contrast;
    }
    result.requested = true;
    result.groups = order;
    result.membership.fill(-1, names.size());
    // Has to follow the contrast, which settles the order that the numbers refer to: with order
    // patients, controls the subjects' groups patients, none, controls give 0, -1, 1.
    for (int s = 0; s < names.size(); ++s)
        result.membership[s] = groupOf.at(s).isEmpty() ? -1 : int(order.indexOf(groupOf.at(s)));
    *choice = result;
}

QJsonObject groupStatisticsToJson(const GroupStatisticsChoice &choice, const QStringList &names)
{
    QJsonObject groups;
    for (int g = 0; g < 2 && g < choice.groups.size(); ++g) {
        QJsonArray members;
        for (const int s : choice.members(g))
            members.append(names.value(s));
        groups.insert(choice.groups.at(g), members);
    }
    QJsonObject object;
    if (choice.model.given) {
        object.insert(QStringLiteral("model"), modelToJson(choice.model));
    } else {
        // A QJsonObject keeps its keys sorted by name, so groups alone would lose which group
        // comes first; contrast records it, the first minus the second.
        object.insert(QStringLiteral("groups"), groups);
        object.insert(QStringLiteral("contrast"), QJsonArray::fromStringList(choice.groups));
    }
    const core::GroupStatisticsParameters &parameters = choice.parameters;
    object.insert(QStringLiteral("threshold"), parameters.threshold);
    object.insert(QStringLiteral("permutations"), parameters.permutations);
    // The number is stored as a double, which is exact for whole numbers up to 2^53.
    object.insert(QStringLiteral("seed"), double(parameters.seed));
    object.insert(QStringLiteral("alpha"), parameters.alpha);
    object.insert(QStringLiteral("fdr_q"), parameters.fdrQ);
    object.insert(QStringLiteral("tail"), tailName(parameters.tail));
    object.insert(QStringLiteral("component_size"), parameters.componentSize == tessela::glm::ComponentSize::Intensity
                                                        ? QStringLiteral("intensity")
                                                        : QStringLiteral("edges"));
    return object;
}

} // namespace batch
