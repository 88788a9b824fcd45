// The review's judgement of moves: lost winning chances from White's and from Black's side, mates included.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { for_white, judge_move, winning_chance } from '../src/review.js';

test('winning chances are even at 0, symmetric, and certain for a mate', () => {
  assert.equal(winning_chance({ cp: 0 }), 50);
  assert.ok(Math.abs(winning_chance({ cp: 300 }) + winning_chance({ cp: -300 }) - 100) < 1e-9);
  assert.equal(winning_chance({ mate: 3 }), 100);
  assert.equal(winning_chance({ mate: -1 }), 0);
  assert.deepEqual(for_white({ mate: 2 }, false), { mate: -2 });
});

test('moves are judged by the chances their side loses', () => {
  const cases = [
    // before, after (White's view), White moved, judgement
    [{ cp: 20 }, { cp: -60 }, true, null],
    [{ cp: 20 }, { cp: -120 }, true, 'inaccuracy'],
    [{ cp: 20 }, { cp: -250 }, true, 'mistake'],
    [{ cp: 20 }, { cp: -400 }, true, 'blunder'],
    [{ cp: 20 }, { cp: 500 }, false, 'blunder'],
    [{ cp: 20 }, { cp: 400 }, true, null],
    [{ cp: 900 }, { cp: 700 }, true, null],
    [{ mate: 2 }, { cp: 0 }, true, 'blunder'],
    [{ cp: -30 }, { mate: 1 }, false, 'blunder'],
  ];
  for (const [before, after, white, expected] of cases)
    assert.equal(judge_move(before, after, white), expected, JSON.stringify([before, after, white]));
});
