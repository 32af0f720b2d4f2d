#pragma once
// The lance-duel runner's arithmetic: bridge sizes, wall rates and coin rewards, steering speed and the
// guards that keep a zero pole length or a zero scale from dividing by zero.
#include <string>

namespace kelvorrun::rules {

// Poles a bridge over a gap of `length` takes: the shortest row of whole poles longer than the gap
// (integer part of length / poleLength + 1), at most `available`. A pole length that is not positive
// gives every available pole; a gap that is not positive gives none.
int bridgePoleCount(float length, float poleLength, int available);

// Rate of the i-th bonus wall, 1 + 0.1 i, as the float nearest to that decimal.
float wallRate(int i);
// A wall rate in tenths, rounded to nearest (1.3 gives 13); 0 for a rate that is negative or not finite.
int rateTenths(float rate);
// Coins of a won level: the integer part of reward x rate, computed on the rate in tenths so that
// 10 x 1.3 pays 13 and not 12; never negative.
int coinsFor(float rewardCount, float rewardRate);

// Shortest decimal text that reads back as the same float ("1", "1.3", "10.9", "7.5").
std::string shortest(float v);

// Sideways speed from how far the pointer is from its press point, in canvas units.
float sidewaysSpeed(float dragX);
// Forward speed bonus after `elapsed` more seconds since the last step: +1 per second, at most 10.
float speedBonus(float current, float elapsed);

// Scale that undoes a parent's z scale so the lance keeps its size; 1 for a zero or non-finite scale.
float inverseScale(float z);
// Poles a drop takes: the request clamped to [0, held].
int dropCount(int requested, int held);

}  // namespace kelvorrun::rules
