/*
 * Runs individuals, each an automaton paired with a control object, against a scripted computer
 * that supplies inputs and records what is done to it. An evaluation resets both sides, then
 * repeats a timeout test, an input, the automaton's actions and a step until the timeout, and
 * finally takes the fitness from the computer. Tests set tables and script first, evaluate, then
 * compare the record. The computer is shared by an individual and all those made from it, so its
 * counters add up over them, while each individual has a controller of its own. The last test puts
 * the same parts under a whole evolution.
 */
#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/full_table_state.hpp"
#include "automata/reduced_table_state.hpp"
#include "evolution/evolution.hpp"
#include "evolution/my_random.hpp"
#include "testkit/scripted_control_object.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace velmora {
namespace {

using Actions = std::vector<std::vector<std::int32_t>>;

// Positions run from 1 to count and may be listed in any order: row(24, {17, 3}) sets bits 3 and
// 17. An empty list gives a vector without actions.
BitVector row(std::int32_t count, std::initializer_list<std::int32_t> set) {
    BitVector v(1, count);
    for (auto i : set) {
        v[i] = true;
    }
    return v;
}

// An individual whose automaton has full-table states over one input: in state k, row 1
// (input false) and row 2 (input true) give the next states and action vectors listed.
struct Rig {
    // Shared with the individual, so a test can still change the script after the individual has
    // been built.
    std::shared_ptr<ScriptedControlObject> computer;
    std::shared_ptr<GeneticAutomatedObject> individual;
    // The individual's own.
    GeneticAuto* controller;

    // The initializers depend on the order of the members: the individual needs the computer, and
    // the controller pointer is taken from the finished individual. That pointer owns nothing and
    // is valid only while the individual keeps this controller.
    Rig(std::int32_t states, std::int32_t actions)
        : computer(std::make_shared<ScriptedControlObject>(1, actions)),
          individual(std::make_shared<GeneticAutomatedObject>(
              std::make_unique<GeneticAuto>(GeneticFullTableState(1, actions, states)), computer)),
          controller(individual->controller().get()) {}

    void set(std::int32_t state, std::int32_t next_false, BitVector out_false,
             std::int32_t next_true, BitVector out_true) {
        // Works on the state inside the individual's controller, not on a copy, so the next
        // evaluation uses the new table. The cast throws if the state is of another class.
        auto& s = dynamic_cast<GeneticFullTableState&>(controller->state(state));
        Array<std::int32_t> next(1, 2);
        next[1] = next_false;
        next[2] = next_true;
        Array<BitVector> out(1, 2);
        out[1] = std::move(out_false);
        out[2] = std::move(out_true);
        s.set_transition_function(std::move(next));
        s.set_output_function(std::move(out));
    }
};

TEST(AutomatedObject, EvaluateTestsTheTimeoutBeforeEveryStepThenTakesTheFitness) {
    Rig rig(2, 3);
    rig.computer->set_timeout_steps(2);
    rig.computer->set_fitness(0.375f);
    // -1 marks an individual that has not been evaluated yet.
    EXPECT_EQ(rig.individual->fitness(), -1.0f);
    rig.individual->evaluate();
    // Two steps need three timeout tests: each T before an IAS lets a step go ahead, and the third
    // ends the loop before F.
    EXPECT_EQ(rig.computer->trace(), "RTIASTIASTF");
    // The fitness values in these tests are sums of powers of two, which a float holds exactly, so
    // comparing with == is sound.
    EXPECT_EQ(rig.individual->fitness(), 0.375f);
    EXPECT_EQ(rig.computer->steps(), 2);
}

TEST(AutomatedObject, AComputerTimedOutAtOnceGivesItsFitnessWithoutAStep) {
    Rig rig(2, 3);
    rig.computer->set_timeout_steps(0);
    rig.computer->set_fitness(0.25f);
    rig.individual->evaluate();
    EXPECT_EQ(rig.computer->trace(), "RTF");
    EXPECT_EQ(rig.computer->steps(), 0);
    EXPECT_EQ(rig.individual->fitness(), 0.25f);
    // Without a step the controller has never produced actions, so the optional is still empty.
    EXPECT_EQ(rig.controller->actions(), std::nullopt);
}

TEST(AutomatedObject, EachStepPerformsTheActionsOfTheStateItLeavesInAscendingOrder) {
    Rig rig(2, 24);
    // State 1: input false -> stay, action 1; true -> state 2, actions 17 and 3.
    rig.set(1, 1, row(24, {1}), 2, row(24, {17, 3}));
    // State 2: input false -> state 1, no action; true -> stay, action 24.
    rig.set(2, 1, row(24, {}), 2, row(24, {24}));
    // Traced: 1 leaves state 1 with {3, 17}; 1 stays in state 2 with {24}; 0 returns to state 1
    // with no action; 0 stays there with {1}; 1 leaves again with {3, 17}. The step number counts
    // from 0, and the timeout of 5 keeps it inside the vector.
    const std::vector<std::int32_t> inputs = {1, 1, 0, 0, 1};
    rig.computer->set_inputs([&](int step) { return inputs[static_cast<std::size_t>(step)]; });
    rig.computer->set_timeout_steps(5);
    rig.individual->evaluate();
    EXPECT_EQ(rig.computer->applied(), (Actions{{3, 17}, {24}, {}, {1}, {3, 17}}));
    EXPECT_EQ(rig.computer->inputs_given().size(), 5U);
    EXPECT_EQ(rig.computer->steps(), 5);
    EXPECT_EQ(rig.controller->current_state(), 2);

    // The next evaluation starts again from state 1.
    rig.computer->set_timeout_steps(1);
    // The first evaluation ended in state 2, whose row for input 0 has no action. Getting {1}
    // therefore shows that the controller went back to state 1.
    rig.computer->set_inputs([](int) { return 0; });
    rig.individual->evaluate();
    EXPECT_EQ(rig.computer->applied(), (Actions{{1}}));
}

TEST(AutomatedObject, ResetPutsTheControllerBackBeforeTheComputer) {
    Rig rig(3, 2);
    // Both rows lead to state 3, so the one step leaves state 1 whatever the input is.
    rig.set(1, 3, row(2, {}), 3, row(2, {}));
    rig.computer->set_timeout_steps(1);
    rig.individual->evaluate();
    EXPECT_EQ(rig.controller->current_state(), 3);
    rig.individual->reset();
    EXPECT_EQ(rig.controller->current_state(), 1);
    // One reset came from evaluate, the other from the direct call.
    EXPECT_EQ(rig.computer->resets(), 2);
}

// Copies, mutants and children: each a controller of its own, the same computer, no fitness (-1).
TEST(GeneticAutomatedObject, NewIndividualsShareOnlyTheComputer) {
    Rig rig(3, 4);
    rig.computer->set_fitness(0.5f);
    rig.individual->randomize();
    rig.individual->evaluate();
    ASSERT_EQ(rig.individual->fitness(), 0.5f);

    std::vector<std::unique_ptr<Individual>> made;
    made.push_back(rig.individual->copy_individual());
    made.push_back(rig.individual->mutate());
    // Both parents are the same individual, the case in which sharing a controller would be
    // easiest; the children must still have their own.
    Children<Individual> kids = rig.individual->crossover(*rig.individual);
    made.push_back(std::move(kids.first));
    made.push_back(std::move(kids.second));

    // The original's controller is in the set from the start, so four new ones make five. A
    // controller shared with the parent or between two of the others would lower the count.
    std::set<const GeneticAuto*> controllers = {rig.controller};
    for (const auto& m : made) {
        const auto& g = dynamic_cast<const GeneticAutomatedObject&>(*m);
        EXPECT_EQ(g.fitness(), -1.0f);
        EXPECT_EQ(g.computer(), rig.computer);
        EXPECT_EQ(g.controller()->state_count(), 3);
        controllers.insert(g.controller().get());
    }
    EXPECT_EQ(controllers.size(), 5U);
    // The copy's controller is equal to the original's, in a deep copy of its own.
    EXPECT_EQ(*dynamic_cast<const GeneticAutomatedObject&>(*made[0]).controller(), *rig.controller);
    EXPECT_EQ(rig.individual->fitness(), 0.5f);
}

TEST(GeneticAutomatedObject, CopyAndMutantLeaveTheParentsControllerAlone) {
    Rig rig(2, 3);
    rig.set(1, 2, row(3, {1}), 1, row(3, {2}));
    const GeneticAuto before = *rig.controller;
    const std::unique_ptr<Individual> copy = rig.individual->copy_individual();
    // Changes the copy after it was made; a controller shared with the parent would make the
    // comparison below fail.
    dynamic_cast<GeneticAutomatedObject&>(*copy).controller()->state(1).randomize();
    EXPECT_EQ(*rig.controller, before);
    (void)rig.individual->mutate();
    EXPECT_EQ(*rig.controller, before);
}

TEST(GeneticAutomatedObject, CrossoverTakesTheFirstParentsComputerAndControllerOrder) {
    Rig a(2, 3);
    Rig b(2, 3);
    // Every row of a leads to state 2 and every row of b to state 1, so a next state in a child
    // tells which parent its row came from.
    a.set(1, 2, row(3, {1}), 2, row(3, {1}));
    a.set(2, 2, row(3, {1}), 2, row(3, {1}));
    b.set(1, 1, row(3, {3}), 1, row(3, {3}));
    b.set(2, 1, row(3, {3}), 1, row(3, {3}));
    // Two rows per state: every crossover cuts at row 2, so child 1 has A's row 1.
    const auto kids = a.individual->crossover(*b.individual);
    const auto& k1 = dynamic_cast<const GeneticAutomatedObject&>(*kids.first);
    const auto& k2 = dynamic_cast<const GeneticAutomatedObject&>(*kids.second);
    EXPECT_EQ(k1.computer(), a.computer);
    EXPECT_EQ(k2.computer(), a.computer);
    const auto& s1 = dynamic_cast<const GeneticFullTableState&>(k1.controller()->state(1));
    const auto& s2 = dynamic_cast<const GeneticFullTableState&>(k2.controller()->state(1));
    // Child 1 has row 1 from a (2) and row 2 from b (1); child 2 has them the other way round.
    EXPECT_EQ(s1.transition_function()[1], 2);
    EXPECT_EQ(s1.transition_function()[2], 1);
    EXPECT_EQ(s2.transition_function()[1], 1);
    EXPECT_EQ(s2.transition_function()[2], 2);
}

// randomize leaves the fitness; prepare_evaluation makes the computer again.
TEST(GeneticAutomatedObject, RandomizeKeepsTheFitnessAndPreparingMakesTheComputer) {
    Rig rig(2, 3);
    rig.computer->set_fitness(0.125f);
    rig.individual->evaluate();
    rig.individual->randomize();
    EXPECT_EQ(rig.individual->fitness(), 0.125f);
    // Clears the record of the evaluation above, so that the trace shows only what preparing does.
    rig.computer->clear_trace();
    rig.individual->prepare_evaluation();
    EXPECT_EQ(rig.computer->trace(), "M");
    // The count is 1 although an evaluation ran before: evaluate does not make the computer, so
    // whoever evaluates has to prepare first.
    EXPECT_EQ(rig.computer->makes(), 1);
}

TEST(GeneticAutomatedObject, AnAutomatonOfTheRunDrivesTheComputerThroughItsTable) {
    // Reduced-table states of the run's shape, reading predicate 1 after make.
    auto computer = std::make_shared<ScriptedControlObject>(7, 24);
    const GeneticReducedTableState prototype(7, 24, 12, 1);
    auto controller = std::make_unique<GeneticAuto>(prototype);
    // The reference stays valid when the controller is moved into the individual, since moving a
    // unique_ptr leaves the object where it is.
    auto& s1 = dynamic_cast<GeneticReducedTableState&>(controller->state(1));
    Array<std::int32_t> next(1, 2);
    next[1] = 1;
    next[2] = 2;
    s1.set_transition_function(next);
    Array<BitVector> out(1, 2);
    out[1] = row(24, {5});
    out[2] = row(24, {6, 7});
    s1.set_output_function(out);
    GeneticAutomatedObject individual(std::move(controller), computer);
    // Predicate 1 is the most significant bit of the scripted value: 64 sets it.
    computer->set_inputs([](int step) { return step == 2 ? 64 : 63; });
    computer->set_timeout_steps(4);
    individual.evaluate();
    EXPECT_EQ(computer->applied(), (Actions{{5}, {5}, {6, 7}, {}}));
}

// A whole small evolution through the genetic algorithm against the scripted computer.
TEST(GeneticAutomatedObject, ASmallEvolutionRunsWithTheExpectedEvaluations) {
    constexpr int population = 8;
    constexpr int generations = 4;
    constexpr int steps_per_evaluation = 6;
    auto computer = std::make_shared<ScriptedControlObject>(3, 4);
    computer->set_tracing(false);
    computer->set_timeout_steps(steps_per_evaluation);
    // Steps 0 to 5 give 0, 5, 2, 7, 4, 1: six different inputs, the same for each individual, so
    // their fitness values can be compared.
    computer->set_inputs([](int step) { return (step * 5) % 8; });
    // Fitness: the share of steps in which action 1 was performed.
    computer->set_fitness_rule([](const ScriptedControlObject& c) {
        // The cast comes before the division, which would otherwise cut the share to 0 or 1. The
        // divisor is 6 here; a timeout of 0 steps would make it zero.
        return static_cast<float>(c.performed_since_reset(1)) /
               static_cast<float>(c.steps_since_reset());
    });
    auto prototype = std::make_shared<GeneticAutomatedObject>(
        std::make_unique<GeneticAuto>(GeneticReducedTableState(3, 4, 3, 1)), computer);

    Evolution evolution(prototype);
    evolution.set_population_size(population);
    evolution.set_survivers_part(0.25f);
    evolution.start();
    std::vector<float> best;
    for (int g = 1; g <= generations; ++g) {
        // Taken before moving on, so the last entry belongs to generation 4. The fourth forth()
        // evaluates no further generation, as the counts below show.
        best.push_back(evolution.best()->fitness());
        evolution.forth();
    }

    // 4 makes, one per generation, but 32 resets, 192 steps and 224 timeout tests: all eight
    // individuals are evaluated in each generation, survivors included, and each needs one test
    // more than it has steps.
    EXPECT_EQ(computer->makes(), generations);
    EXPECT_EQ(computer->resets(), generations * population);
    EXPECT_EQ(computer->steps(), generations * population * steps_per_evaluation);
    EXPECT_EQ(computer->timeout_tests(), generations * population * (steps_per_evaluation + 1));

    const auto& last = *evolution.last_result();
    EXPECT_EQ(evolution.last_item(), generations);
    ASSERT_EQ(last.count(), population);
    // Starts below the range of the rule, 0 to 1, so the first individual replaces it.
    float highest = -1.0f;
    for (int i = last.lower(); i <= last.upper(); ++i) {
        const auto& g = dynamic_cast<const GeneticAutomatedObject&>(*last[i]);
        EXPECT_EQ(g.computer(), computer);
        EXPECT_NE(g.controller(), prototype->controller());
        EXPECT_GE(g.fitness(), 0.0f);
        EXPECT_LE(g.fitness(), 1.0f);
        highest = std::max(highest, g.fitness());
    }
    EXPECT_EQ(best.back(), highest);
    // The prototype is never evaluated: only its copies are.
    EXPECT_EQ(prototype->fitness(), -1.0f);
}

} // namespace
} // namespace velmora
