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

// The winning chances (0 to 100) the side that moved lost by turning `before` into `after` (both White's point
// of view); never below 0, since a search that finds more after the move is no credit to the move.
export function lost_chances(before, after, white_moved) {
  const mover = (score) => (white_moved ? winning_chance(score) : 100 - winning_chance(score));
  return Math.max(0, mover(before) - mover(after));
}

// The judgement of a move that lost `lost` winning chances: null for a good move.
export function judge_loss(lost) {
  for (const [threshold, name] of judgement_thresholds) if (lost >= threshold) return name;
  return null;
}

export const judge_move = (before, after, white_moved) => judge_loss(lost_chances(before, after, white_moved));

// A move's accuracy in percent from the winning chances it lost: 100 for none, half at a loss of 12 (just past an
// inaccuracy), 26 at a mistake's 20, 14 at a blunder's 30. The tail falls off as 1/x², so that a blunder costs a
// side's accuracy much, but not the whole game.
export const accuracy_half_loss = 12;
export function move_accuracy(lost) {
  const x = Math.max(0, lost) / accuracy_half_loss;
  return 100 / (1 + x * x);
}

// A side's accuracy: the mean of its moves' accuracies, or null when it made no move.
export function side_accuracy(losses) {
  if (!losses.length) return null;
  return losses.reduce((sum, lost) => sum + move_accuracy(lost), 0) / losses.length;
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

// A score short enough for the evaluation bar: pawns to one decimal without a sign (the bar's end shows whose
// it is), M3 for a mate.
export function bar_text(score) {
  if (score.mate !== undefined) return `M${Math.abs(score.mate)}`;
  const tenths = Math.round(Math.abs(score.cp) / 10);
  return tenths >= 100 ? String(Math.round(tenths / 10)) : (tenths / 10).toFixed(1);
}

// Each side's accuracy and its counts of each judgement, from the reviewed moves ({ white, lost, kind }).
export function summarise(moves) {
  const side = (white) => {
    const own = moves.filter((move) => move.white == white);
    const counts = { moves: own.length, accuracy: side_accuracy(own.map((move) => move.lost)) };
    for (const [, kind] of judgement_thresholds) counts[kind] = own.filter((move) => move.kind == kind).length;
    return counts;
  };
  return { white: side(true), black: side(false) };
}
