// The review's arithmetic: lost winning chances from either side, mates included, judgements and accuracy.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bar_text, for_white, judge_move, lost_chances, move_accuracy, summarise, winning_chance } from '../src/review.js';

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

test('accuracy falls with the chances lost: whole for none, half at 12, never below 0 or above 100', () => {
  assert.equal(move_accuracy(0), 100);
  assert.equal(move_accuracy(-5), 100, 'a move that gains is no better than a perfect one');
  assert.equal(move_accuracy(12), 50);
  for (let lost = 1; lost <= 100; ++lost) assert.ok(move_accuracy(lost) < move_accuracy(lost - 1) && move_accuracy(lost) > 0);
  assert.equal(lost_chances({ cp: 0 }, { cp: 300 }, true), 0);
});

test('each side is summed up on its own moves', () => {
  const moves = [
    { white: true, lost: 0, kind: null },
    { white: false, lost: 35, kind: 'blunder' },
    { white: true, lost: 12, kind: 'inaccuracy' },
    { white: false, lost: 0, kind: null },
    { white: false, lost: 22, kind: 'mistake' },
  ];
  const { white, black } = summarise(moves);
  assert.deepEqual({ ...white, accuracy: Math.round(white.accuracy) },
    { moves: 2, accuracy: 75, inaccuracy: 1, mistake: 0, blunder: 0 });
  assert.deepEqual([black.moves, black.inaccuracy, black.mistake, black.blunder], [3, 0, 1, 1]);
  assert.ok(black.accuracy < white.accuracy);
  assert.equal(summarise([]).white.accuracy, null);
});

test('the bar shows a score short: pawns without a sign, a mate as M', () => {
  const cases = [[{ cp: 35 }, '0.4'], [{ cp: -34 }, '0.3'], [{ cp: 0 }, '0.0'], [{ cp: -1234 }, '12'], [{ mate: -3 }, 'M3']];
  for (const [score, text] of cases) assert.equal(bar_text(score), text, JSON.stringify(score));
});
