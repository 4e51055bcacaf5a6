// The program's start-up and shutdown of its modules, owned by main().
#pragma once

// Runs each module's start step once, in order (geometry, image store,
// random source, genetic algorithm core, placement genotype, window), and
// their shutdown in reverse when it goes out of scope, so the evaluator lives
// exactly as long as this object.
class ProgramModules {
public:
    ProgramModules();
    ~ProgramModules();
    ProgramModules(const ProgramModules &) = delete;
    ProgramModules &operator=(const ProgramModules &) = delete;
};
