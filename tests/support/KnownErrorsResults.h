// A results file whose errors against a truth are known, for judging stored
// runs again: four runs of a 32 x 32 template against the truth
// 100,50,1.2,4.5 (centre 116,66), 1, 2.5 and 4 px off at the centre, and one
// 0.06 off in scale; each half a degree off. The first two were found, from
// generations 4 and 7.
#pragma once

inline constexpr const char *KnownErrorsResults =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,best_fitness_steps,cpu_s,wall_s\n"
    "50,0.8,0.01,1,10,0,0,0.9,101,50,117,66,1.2,5,1,0,0.5,1,4,0:0.9,0.1,0.1\n"
    "50,0.8,0.01,2,10,0,0,0.9,102.5,50,118.5,66,1.2,5,2.5,0,0.5,1,7,0:0.9,0.1,0.1\n"
    "50,0.8,0.01,3,10,0,0,0.9,104,50,120,66,1.2,5,4,0,0.5,0,,0:0.9,0.1,0.1\n"
    "50,0.8,0.01,4,10,0,0,0.9,100,50,116,66,1.26,5,0,0.06,0.5,0,,0:0.9,0.1,0.1\n";
