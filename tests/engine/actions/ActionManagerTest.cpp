/*
 * Exercises the action manager by scripting it with probe actions and comparing what they write to
 * a log. A typical test adds probes to nodes, clears the start lines, calls manager->update() and
 * checks the exact order of step, stop and destroyed lines, along with step counters and reference
 * counts. The later tests hook onStep to change the manager while it is walking its entries. Tests
 * that expect destroyed lines call endFrame() first, because until then the creation references
 * keep the probes alive. The closing tests drive the manager through the director instead, by a
 * scheduler tick and by a reset.
 */
#include "CoreActionTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/foundation/Scheduler.h"

#include <climits>

namespace engine {
namespace {

using core_actions_test::CountedNode;
using core_actions_test::DirectorFixture;
using core_actions_test::EventLog;
using core_actions_test::ProbeAction;

// Gives the tests of one fixture a common log, so the relative order of lines from different
// probes can be compared as a single list.
class ActionManagerTest : public DirectorFixture {
protected:
    // With the defaults, a probe carries INVALID_TAG and no flag bits, so it can stand as the
    // control that removal by a real tag or by flags has to leave alone.
    ProbeAction* probe(const std::string& name, int tag = Action::INVALID_TAG, unsigned flags = 0) {
        ProbeAction* action = ProbeAction::create(name, &log);
        action->setTag(tag);
        action->setFlags(flags);
        return action;
    }

    EventLog log;
};

TEST_F(ActionManagerTest, AddActionStartsAtOnceAndCounts) {
    Node* a = Node::create();
    Node* b = Node::create();
    ProbeAction* first = probe("first");
    manager->addAction(first, a, false);
    manager->addAction(probe("second"), a, false);
    manager->addAction(probe("third"), b, false);

    // No update() has run yet, so these lines can only come from addAction itself: starting is
    // part of adding, not of the first step.
    EXPECT_EQ(log, (EventLog{"first start", "second start", "third start"}));
    EXPECT_EQ(first->getTarget(), a);
    EXPECT_EQ(first->getOriginalTarget(), a);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(b), 1);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 3);
}

TEST_F(ActionManagerTest, NullActionOrTargetChangesNothing) {
    Node* a = Node::create();
    // Taken before the calls so the check below catches a node that was retained although its null
    // action was rejected.
    const unsigned before = a->getReferenceCount();
    manager->addAction(nullptr, a, false);
    manager->addAction(probe("p"), nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeActionByTag(1, nullptr);
    manager->removeAllActionsByTag(1, nullptr);
    manager->removeActionsByFlags(1, nullptr);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(nullptr);

    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->getReferenceCount(), before);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(manager->getActionByTag(1, nullptr), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(nullptr, 1), 0u);
}

TEST_F(ActionManagerTest, EntryHoldsItsTargetUntilItGoes) {
    Node* a = Node::create();
    const unsigned before = a->getReferenceCount();
    manager->addAction(probe("p"), a, false);
    manager->addAction(probe("q"), a, false);
    // The reference belongs to the entry, not to the action: two actions on one node raise the
    // count by 1, not 2.
    EXPECT_EQ(a->getReferenceCount(), before + 1);
    manager->removeAllActionsFromTarget(a);
    // Removal outside a pass drops the entry at once; no update() is needed before the node gets
    // its reference back.
    EXPECT_EQ(a->getReferenceCount(), before);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 0);
}

TEST_F(ActionManagerTest, PausedFlagOnlyCountsForANewEntry) {
    Node* pausedNode = Node::create();
    Node* runningNode = Node::create();
    ProbeAction* waiting = probe("waiting");
    manager->addAction(waiting, pausedNode, true);
    manager->addAction(probe("running"), runningNode, false);
    // The entry is running already: the paused argument is ignored.
    ProbeAction* late = probe("late");
    manager->addAction(late, runningNode, true);

    // Paused holds back stepping but not starting: the log begins with the start line of waiting,
    // although its step count stays 0.
    manager->update(0.1f);
    EXPECT_EQ(waiting->steps, 0);
    EXPECT_EQ(late->steps, 1);
    EXPECT_EQ(log.front(), "waiting start");

    manager->resumeTarget(pausedNode);
    manager->update(0.1f);
    // One step, not two: the pass missed while paused is not made up for after the resume.
    EXPECT_EQ(waiting->steps, 1);
}

TEST_F(ActionManagerTest, SameActionAddedTwiceIsSteppedTwice) {
    Node* a = Node::create();
    ProbeAction* twice = probe("twice");
    manager->addAction(twice, a, false);
    // Adding does not look for duplicates. The list holds the same pointer twice, it counts as two
    // running actions, and one pass steps it once per slot.
    manager->addAction(twice, a, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 2);
    manager->update(0.1f);
    EXPECT_EQ(twice->steps, 2);
}

TEST_F(ActionManagerTest, EntriesAreWalkedInCreationOrder) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    manager->addAction(probe("a"), a, false);
    manager->addAction(probe("b"), b, false);
    manager->addAction(probe("c"), c, false);
    manager->addAction(probe("a2"), a, false);
    // b leaves the order and comes back at its end.
    manager->removeAllActionsFromTarget(b);
    manager->addAction(probe("b2"), b, false);
    log.clear();

    manager->update(0.1f);
    // The order is by entry first, then by position within the entry. So a2, added after c, still
    // runs before it because a's entry is older, while b2 comes last because b's old entry was
    // dropped and a new one made.
    EXPECT_EQ(log, (EventLog{"a step", "a2 step", "c step", "b2 step"}));
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedAndRemovedInTheSamePass) {
    Node* a = Node::create();
    ProbeAction* quick = probe("quick");
    // The probe reports itself finished from the outset, yet it still gets one step, since the
    // check comes after stepping.
    quick->done = true;
    // The test's own reference lets quick be read after the manager has dropped it. It is paired
    // with the release at the end.
    quick->retain();
    manager->addAction(quick, a, false);
    manager->addAction(probe("slow"), a, false);
    log.clear();

    manager->update(0.1f);
    // Removing quick moves slow from slot 1 to slot 0 in mid-walk; slow must still get its step in
    // this pass.
    EXPECT_EQ(log, (EventLog{"quick step", "quick stop", "slow step"}));
    // Stopping clears the current target but leaves the original one, which is what removeAction
    // searches under.
    EXPECT_EQ(quick->getTarget(), nullptr);
    EXPECT_EQ(quick->getOriginalTarget(), a);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 1);
    quick->release();
}

TEST_F(ActionManagerTest, ZeroDurationAndInstantActionsRunOnceThenGo) {
    Node* a = Node::create();
    int calls = 0;
    manager->addAction(CallFunc::create([&] { ++calls; }), a, false);
    // With no duration to spread the move over, the first step has to land on the end position
    // instead of dividing by zero.
    manager->addAction(MoveTo::create(0.0f, Vec2(5, 6)), a, false);
    manager->update(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->getPosition(), Vec2(5, 6));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 0);
    // A second pass shows that the callback is gone, not merely finished.
    manager->update(0.1f);
    EXPECT_EQ(calls, 1);
}

// Removal by tag and by flags, on one node holding five actions.
struct RemovalCase {
    const char* name;
    // Takes the manager and node as arguments because the table is built before any case has its
    // node.
    std::function<void(ActionManager*, Node*)> remove;
    // Names of the actions that still step after the removal, in list order.
    EventLog expectedRemaining;
};

TEST_F(ActionManagerTest, RemovalByTagAndFlags) {
    // Flags match when they share a bit with the argument. For 2, f3 goes because 3 & 2 is 2,
    // while t7b (1 & 2) and t8 (4 & 2) give 0 and stay. An argument of 0 shares no bit with
    // anything, so it does not even take the actions whose own flags are 0.
    const std::vector<RemovalCase> cases = {
        {"by tag takes the first only",
         [](ActionManager* m, Node* n) { m->removeActionByTag(7, n); },
         {"t7b", "t8", "f3", "untagged"}},
        {"all by tag",
         [](ActionManager* m, Node* n) { m->removeAllActionsByTag(7, n); },
         {"t8", "f3", "untagged"}},
        {"unknown tag",
         [](ActionManager* m, Node* n) { m->removeAllActionsByTag(99, n); },
         {"t7a", "t7b", "t8", "f3", "untagged"}},
        {"flags sharing a bit",
         [](ActionManager* m, Node* n) { m->removeActionsByFlags(2, n); },
         {"t7a", "t7b", "t8", "untagged"}},
        {"flags 0 removes nothing",
         [](ActionManager* m, Node* n) { m->removeActionsByFlags(0, n); },
         {"t7a", "t7b", "t8", "f3", "untagged"}},
        {"untagged by tag -1",
         [](ActionManager* m, Node* n) { m->removeAllActionsByTag(-1, n); },
         {"t7a", "t7b", "t8", "f3"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        // Two actions share tag 7 to tell removing the first from removing all, and the flag
        // values 1, 4 and 3 overlap in part so a bit test differs from an equality test.
        std::vector<ProbeAction*> actions = {probe("t7a", 7), probe("t7b", 7, 1), probe("t8", 8, 4),
                                             probe("f3", 9, 3), probe("untagged")};
        for (ProbeAction* action : actions) {
            manager->addAction(action, node, false);
        }
        log.clear();
        c.remove(manager, node);
        // Removed probes leave no stop line. No destroyed line shows up either, because endFrame()
        // has not run and the creation references remain.
        EXPECT_TRUE(log.empty()) << "removal must not stop actions";

        manager->update(0.1f);
        EventLog stepped;
        for (const std::string& line : log) {
            // Keeps the part before the first space, so "t7b step" becomes "t7b" and can be
            // compared with the expected names.
            stepped.push_back(line.substr(0, line.find(' ')));
        }
        EXPECT_EQ(stepped, c.expectedRemaining);
        // Survivors left on this node would be stepped again in the next case and spoil its list.
        manager->removeAllActionsFromTarget(node);
        log.clear();
    }
}

TEST_F(ActionManagerTest, RemovalByTagOrFlagsSkipsActionsStartedElsewhere) {
    Node* a = Node::create();
    Node* b = Node::create();
    ProbeAction* moved = probe("moved", 5, 1);
    manager->addAction(moved, a, false);
    manager->addAction(probe("keep", 6), a, false);
    // Restarted by hand on b: it stays in a's list, but it is b's now.
    moved->startWithTarget(b);

    // Tag 5 and flag 1 both match moved, but these calls also compare the action's original target
    // with the node passed in. That is b by now, so moved stays in a's list and the count remains
    // 2.
    manager->removeActionByTag(5, a);
    manager->removeAllActionsByTag(5, a);
    manager->removeActionsByFlags(1, a);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 2);
    // Found by tag all the same: the lookup does not look at the original target.
    EXPECT_EQ(manager->getActionByTag(5, a), moved);
    // removeAction looks under the original target, where it is not.
    manager->removeAction(moved);
    // b has no entry in the manager, so the search under the original target ends without touching
    // a's list.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 2);
}

TEST_F(ActionManagerTest, QueriesByTag) {
    Node* a = Node::create();
    ProbeAction* untagged = probe("untagged");
    ProbeAction* first3 = probe("first3", 3);
    manager->addAction(first3, a, false);
    manager->addAction(untagged, a, false);
    manager->addAction(probe("second3", 3), a, false);

    EXPECT_EQ(manager->getActionByTag(3, a), first3);
    // INVALID_TAG is looked up like any other value and finds the first action that was left
    // untagged.
    EXPECT_EQ(manager->getActionByTag(Action::INVALID_TAG, a), untagged);
    EXPECT_EQ(manager->getActionByTag(4, a), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(a, 3), 2u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(a, 4), 0u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(Node::create(), 3), 0u);
}

TEST_F(ActionManagerTest, PauseAndResumeTarget) {
    Node* a = Node::create();
    Node* stranger = Node::create();
    ProbeAction* action = probe("p");
    manager->addAction(action, a, false);
    manager->pauseTarget(a);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 0);
    manager->resumeTarget(a);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);

    // No entry is made for a node without actions.
    manager->pauseTarget(stranger);
    // The pause before this had nothing to act on and is not remembered, so the false passed here
    // decides and the probe steps.
    manager->addAction(probe("s"), stranger, false);
    manager->update(0.1f);
    EXPECT_EQ(log.back(), "s step");
}

TEST_F(ActionManagerTest, PauseAllThenResumeRestoresExactlyTheRunningEntries) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    ProbeAction* pa = probe("a");
    ProbeAction* pb = probe("b");
    ProbeAction* pc = probe("c");
    manager->addAction(pa, a, false);
    // Paused before pauseAllRunningActions(), so it must be missing from the returned list.
    // Otherwise resumeTargets() would wake an entry that somebody else had paused.
    manager->addAction(pb, b, true);
    manager->addAction(pc, c, false);

    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);
    manager->update(0.1f);
    EXPECT_EQ(pa->steps + pb->steps + pc->steps, 0);

    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(pa->steps, 1);
    EXPECT_EQ(pb->steps, 0);
    EXPECT_EQ(pc->steps, 1);
}

// ---- calls made from inside a step ----

TEST_F(ActionManagerTest, ActionRemovingItselfLivesUntilItsStepReturns) {
    int destroyed = 0;
    Node* node = CountedNode::create(&destroyed);
    // Keeps the node readable after the manager lets go of it, so its count can be checked before
    // the final release.
    node->retain();
    ProbeAction* self = probe("self");
    self->onStep = [&] {
        manager->removeAction(self);
        // Still alive here: the manager keeps one reference during the step.
        log.push_back("still here");
    };
    manager->addAction(self, node, false);
    // Drops the creation references. From here the manager is the sole owner of self, which makes
    // the moment of its destruction visible in the log.
    endFrame();
    log.clear();

    manager->update(0.1f);
    // The destroyed line must come last: removeAction gives up the list's reference, and the one
    // held for the step goes only after onStep has returned.
    EXPECT_EQ(log, (EventLog{"self step", "still here", "self destroyed"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ActionManagerTest, StoppingAllOfItsNodeFromInsideAStepIsSafe) {
    Node* node = kept(Node::create());
    int calls = 0;
    // The callback removes the very action that is running it, so the lambda and its captures
    // depend on the manager's extra reference until the call returns.
    manager->addAction(CallFunc::create([&] {
                           ++calls;
                           node->getActionManager()->removeAllActionsFromTarget(node);
                       }),
                       node, false);
    manager->addAction(probe("after"), node, false);
    endFrame();
    log.clear();

    manager->update(0.1f);
    EXPECT_EQ(calls, 1);
    // There is no step line for after: the list was emptied under the walk, so the loop ends
    // without reaching it.
    EXPECT_EQ(log, (EventLog{"after destroyed"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, EntryEmptiedDuringItsPassSurvivesWhenRefilled) {
    Node* node = Node::create();
    ProbeAction* replacement = probe("replacement");
    ProbeAction* only = probe("only");
    // For a moment the entry has no actions. It must not be deleted there, since the walk is still
    // using it; whether it is empty is settled once its list has been walked.
    only->onStep = [&] {
        manager->removeAction(only);
        manager->addAction(replacement, node, false);
    };
    manager->addAction(only, node, false);
    log.clear();

    manager->update(0.1f);
    // The list length is read again, so the newcomer is stepped in this pass.
    EXPECT_EQ(log, (EventLog{"only step", "replacement start", "replacement step"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.1f);
    EXPECT_EQ(replacement->steps, 2);
}

TEST_F(ActionManagerTest, RemovingALaterActionSkipsOnlyThatOne) {
    Node* node = kept(Node::create());
    ProbeAction* killer = probe("killer");
    ProbeAction* victim = probe("victim");
    // The victim sits behind the running action, so the current index stays valid and bystander
    // simply slides from slot 2 to slot 1, the next one visited.
    killer->onStep = [&] { manager->removeAction(victim); };
    manager->addAction(killer, node, false);
    manager->addAction(victim, node, false);
    manager->addAction(probe("bystander"), node, false);
    endFrame();
    log.clear();

    manager->update(0.1f);
    // The victim dies inside the killer's step: the extra reference covers the action being
    // stepped, not the others in the list.
    EXPECT_EQ(log, (EventLog{"killer step", "victim destroyed", "bystander step"}));
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionMovesTheIndexBack) {
    Node* node = kept(Node::create());
    ProbeAction* early = probe("early");
    ProbeAction* killer = probe("killer");
    // The killer runs at index 1 when early is taken from slot 0. The list becomes killer, next,
    // so the index has to drop to 0; left at 1 it would advance to 2 and miss next.
    killer->onStep = [&] {
        // After the first pass early has been destroyed and its pointer must not be used again.
        if (killer->steps == 1) {
            manager->removeAction(early);
        }
    };
    manager->addAction(early, node, false);
    manager->addAction(killer, node, false);
    manager->addAction(probe("next"), node, false);
    endFrame();
    log.clear();

    manager->update(0.1f);
    EXPECT_EQ(log, (EventLog{"early step", "killer step", "early destroyed", "next step"}));
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (EventLog{"killer step", "next step"}));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAPassToOtherEntries) {
    Node* walked = Node::create();
    Node* current = Node::create();
    Node* fresh = Node::create();
    manager->addAction(probe("walked"), walked, false);
    ProbeAction* spawner = probe("spawner");
    spawner->onStep = [&] {
        // Spawns in the first step alone, so the second pass shows a settled order with no further
        // additions.
        if (spawner->steps == 1) {
            manager->addAction(probe("late-walked"), walked, false);
            manager->addAction(probe("fresh"), fresh, false);
        }
    };
    manager->addAction(spawner, current, false);
    log.clear();

    manager->update(0.1f);
    // A new target joins the end of the order and is stepped in this pass;
    // an entry already walked waits for the next one.
    EXPECT_EQ(log,
              (EventLog{"walked step", "spawner step", "late-walked start", "fresh start", "fresh step"}));
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (EventLog{"walked step", "late-walked step", "spawner step", "fresh step"}));
}

TEST_F(ActionManagerTest, RemoveAllActionsFromInsideAStep) {
    Node* a = kept(Node::create());
    Node* b = kept(Node::create());
    Node* c = kept(Node::create());
    manager->addAction(probe("a"), a, false);
    ProbeAction* reset = probe("reset");
    reset->onStep = [&] { manager->removeAllActions(); };
    manager->addAction(reset, b, false);
    manager->addAction(probe("c"), c, false);
    endFrame();
    log.clear();

    manager->update(0.1f);
    // The probe c never steps because its entry is gone before the walk gets there. The probes a
    // and c die within the call, while reset outlives it until its own step has returned.
    EXPECT_EQ(log, (EventLog{"a step", "reset step", "a destroyed", "c destroyed", "reset destroyed"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, PausingItsOwnNodeFromAStepTakesEffectNextPass) {
    Node* node = Node::create();
    ProbeAction* pauser = probe("pauser");
    pauser->onStep = [&] { manager->pauseTarget(node); };
    manager->addAction(pauser, node, false);
    manager->addAction(probe("other"), node, false);
    log.clear();

    manager->update(0.1f);
    // The paused state is read when the walk reaches an entry, not before each of its actions, so
    // other still steps in this pass.
    EXPECT_EQ(log, (EventLog{"pauser step", "other step"}));
    log.clear();
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(ActionManagerTest, NodeOnlyTheManagerHoldsIsReleasedAfterItsPass) {
    int destroyed = 0;
    Node* parent = Node::create();
    Node* child = CountedNode::create(&destroyed);
    parent->addChild(child);
    ProbeAction* action = probe("orphan");
    // Added as paused, so the probe cannot step and the release below cannot be a side effect of
    // stepping.
    manager->addAction(action, child, true);
    // Taken off without cleanup: nobody but the manager holds it now.
    parent->removeChild(child, false);
    endFrame();
    log.clear();
    // The entry's reference alone keeps the child alive at this point. A fatal check is used since
    // the rest means nothing if the child is already gone.
    ASSERT_EQ(destroyed, 0);

    // Paused entries are checked too; the actions go without a stop.
    manager->update(0.1f);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, (EventLog{"orphan destroyed"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEverything) {
    int destroyed = 0;
    // Separate from the director's manager, so the test can destroy it without disturbing the
    // fixture.
    auto* own = new ActionManager();
    Node* node = CountedNode::create(&destroyed);
    node->retain();
    own->addAction(probe("p"), node, false);
    endFrame();
    log.clear();
    own->release();
    // Destruction drops the actions without stopping them, and the node is left with just the
    // reference taken above.
    EXPECT_EQ(log, (EventLog{"p destroyed"}));
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ActionManagerTest, ListsGrowPastTheirFirstSlots) {
    Node* node = Node::create();
    std::vector<ProbeAction*> actions;
    for (int i = 0; i < 19; ++i) {
        // The loop index doubles as the tag, so an action can be looked up by the number it was
        // created with.
        actions.push_back(probe("p" + std::to_string(i), i));
        manager->addAction(actions.back(), node, false);
    }
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 19);
    manager->removeActionByTag(3, node);
    manager->update(0.1f);
    for (int i = 0; i < 19; ++i) {
        // Removing tag 3 shifts actions 4 to 18 down by one slot. Each of them must still be
        // stepped exactly once and be found by its tag. Reading actions[3] is valid because no
        // endFrame() has run.
        EXPECT_EQ(actions[static_cast<size_t>(i)]->steps, i == 3 ? 0 : 1) << i;
        EXPECT_EQ(manager->getActionByTag(i, node), i == 3 ? nullptr : actions[static_cast<size_t>(i)]);
    }
}

// The director steps the manager from the scheduler before any per-frame
// update of a higher priority value: a node's update sees this frame's move.
class PositionReader : public Node {
public:
    static PositionReader* create() {
        auto* node = new (std::nothrow) PositionReader();
        node->autorelease();
        return node;
    }
    // Samples x at the moment the scheduler reaches this node, which shows whether the action has
    // already moved it in that tick.
    void update(float) override { seen.push_back(getPosition().x); }
    std::vector<float> seen;
};

TEST_F(ActionManagerTest, DirectorStepsActionsBeforeNodeUpdates) {
    PositionReader* node = PositionReader::create();
    // The node has no parent to bring it in, so it is entered by hand, and the exit and cleanup at
    // the end undo this.
    node->onEnter();
    node->scheduleUpdate();
    node->runAction(MoveBy::create(1.0f, Vec3(100, 0, 0)));

    Scheduler* scheduler = director->getScheduler();
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // The first step of the move counts as time 0, so x is 100 * 0, 100 * 0.25 and 100 * 0.5. Had
    // the node been updated before the actions, it would have seen 0, 0, 25.
    EXPECT_EQ(node->seen, (std::vector<float>{0.0f, 25.0f, 50.0f}));
    node->onExit();
    node->cleanup();
}

TEST_F(ActionManagerTest, DirectorResetDropsAllActions) {
    Node* node = Node::create();
    const unsigned before = node->getReferenceCount();
    node->onEnter();
    node->runAction(probe("p"));
    node->runAction(probe("q"));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 2);
    director->reset();
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    // Back to the count taken before onEnter: the reset also gives up the entry's reference to the
    // node, not just the two actions.
    EXPECT_EQ(node->getReferenceCount(), before);
    node->onExit();
}

} // namespace
} // namespace engine
