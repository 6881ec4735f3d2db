/* The two functions of the maths library the listings use. */
#ifndef MATH_H
#define MATH_H
double sin(double x);
double floor(double x);
#endif
