// Game review arithmetic: scores as winning chances, and the moves that throw a lot of them away.

// The chance to win (0 to 100) that a score in centipawns, or a mate, gives the side it is for.
export function winning_chance(score) {
  if (score.mate !== undefined) return score.mate > 0 ? 100 : 0;
  return 50 + 50 * (2 / (1 + Math.exp(-0.00368208 * score.cp)) - 1);
}

// A score for the side to move, turned to White's point of view.
export function for_white(score, white_to_move) {
  if (white_to_move) return score;
  return score.mate !== undefined ? { mate: -score.mate } : { cp: -score.cp };
}

// Lost winning chances from which a move counts as an inaccuracy, a mistake, a blunder.
export const judgement_thresholds = [
  [30, 'blunder'],
  [20, 'mistake'],
  [10, 'inaccuracy'],
];

// The judgement of the move that turned `before` into `after` (both White's point of view) by the side that
// made it: null for a good move.
export function judge_move(before, after, white_moved) {
  const mover = (score) => (white_moved ? winning_chance(score) : 100 - winning_chance(score));
  const lost = mover(before) - mover(after);
  for (const [threshold, name] of judgement_thresholds) if (lost >= threshold) return name;
  return null;
}

// The score of a finished position, White's point of view: the side to move is mated, or it is a draw.
export function final_score(mated, white_to_move) {
  if (!mated) return { cp: 0 };
  return { mate: white_to_move ? -1 : 1 };
}

// A score as people read it: +0.35, -1.20, #3, #-2.
export function score_text(score) {
  if (score.mate !== undefined) return `#${score.mate}`;
  const pawns = score.cp / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}
