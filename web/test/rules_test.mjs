// The page's rules: castling in both notations and in SAN (Chess960 too), moves from the board, PGN, bad FEN.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as rules from '../src/rules.js';

const pos = (fen, chess960 = false) => {
  const { pos, error } = rules.position_of(fen, chess960);
  assert.equal(error, undefined, fen);
  return pos;
};

test('engine lines in SAN: castling from either notation, Chess960 castling, the line cut at an illegal move', () => {
  const italian = 'r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 6 5';
  // King b1 and rook a1, long castling mates: the king stays on c1, the rook goes to d1.
  const chess960_mate = '2rkr3/R7/8/8/8/8/2P1P3/RK6 w Q - 0 1';
  const cases = [
    // fen, Chess960, pv, SAN
    [italian, false, ['e1g1', 'e8g8'], '5. O-O O-O'],
    [italian, true, ['e1h1', 'e8h8'], '5. O-O O-O'],
    [chess960_mate, true, ['b1a1'], '1. O-O-O#'],
    [chess960_mate, true, ['b1c1', 'd8e7'], '1. Kc1'],  // a king's step, not castling
    ['bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN b KQkq - 0 1', true, ['g7g6', 'g2g3', 'f8g8'], '1… g6 2. g3 O-O'],
    [rules.start_fen, false, ['e2e4', 'e7e5', 'e1e3', 'g1f3'], '1. e4 e5'],
    ['8/1P2k3/8/8/8/8/8/4K3 w - - 0 1', false, ['b7b8n'], '1. b8=N'],
  ];
  for (const [fen, chess960, pv, san] of cases) assert.equal(rules.san_line(fen, pv, chess960), san, pv.join(' '));
});

test('a played castling is written for the engine in the notation of the mode', () => {
  const fen = 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1';
  for (const [chess960, uci, written] of [
    [false, 'e1g1', 'e1g1'], [false, 'e1h1', 'e1g1'], [true, 'e1g1', 'e1h1'], [true, 'e1a1', 'e1a1'], [false, 'e1c1', 'e1c1'],
  ]) {
    const start = pos(fen, chess960);
    const entry = rules.play(start, rules.move_of_uci(start, uci), chess960);
    assert.equal(entry.uci, written, `${uci} in ${chess960 ? 'Chess960' : 'chess'}`);
    assert.match(entry.san, /^O-O(-O)?$/);
    assert.equal(rules.fen_of(start), fen, 'play() leaves the position as it was');
  }
});

test('moves from the board: castling by the king onto its rook or its square, a promotion asks for the piece', () => {
  const castle = pos('1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w BGbg - 0 1', true);
  assert.deepEqual(rules.targets_of(castle, 'e1', true).sort(), ['b1', 'd1', 'f1', 'g1']);
  for (const [to, san] of [['g1', 'O-O'], ['b1', 'O-O-O'], ['c1', 'O-O-O'], ['f1', 'Kf1']])
    assert.equal(rules.play(castle, rules.move_of_input(castle, 'e1', to).move, true).san, san, to);
  assert.equal(rules.move_of_input(castle, 'e1', 'e2'), null, 'onto its own pawn');
  assert.deepEqual(rules.targets_of(pos(rules.start_fen), 'e2', false), ['e3', 'e4']);
  assert.deepEqual(rules.targets_of(pos('r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1'), 'e1', false).sort(),
    ['a1', 'c1', 'd1', 'd2', 'e2', 'f1', 'f2', 'g1', 'h1']);

  const promote = pos('4k3/1P6/8/8/8/8/8/4K3 w - - 0 1');
  assert.deepEqual(rules.move_of_input(promote, 'b7', 'b8'), { promotion: true });
  const { move } = rules.move_of_input(promote, 'b7', 'b8', 'r');
  assert.equal(rules.play(promote, move, false).san, 'b8=R+');
  assert.equal(rules.move_of_input(promote, 'b7', 'c8'), null);
  assert.equal(rules.move_of_input(promote, 'e8', 'e7'), null, 'not the side to move');
});

test('outside Chess960 only a king on e1 and corner rooks keep castling rights', () => {
  const fen = '1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1';
  assert.equal(rules.fen_of(pos(fen, false)).split(' ')[2], '-');
  assert.equal(rules.fen_of(pos(fen, true)).split(' ')[2], 'KQkq');
});

test('a PGN: every move, comments and annotations read, Chess960 from its header, its errors named', () => {
  const game = rules.game_of_pgn('[Event "x"]\n\n1. e4 {best by test} e5 2. Nf3!? Nc6 (2... d6) 3. Bb5 a6 4. 0-0 *', false);
  assert.deepEqual(game.moves.map((move) => move.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'O-O']);
  assert.equal(game.moves[6].uci, 'e1g1');
  assert.equal(game.root, rules.start_fen);
  assert.equal(game.chess960, false);

  const fischer = rules.game_of_pgn(
    '[Variant "Chess960"]\n[FEN "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1"]\n\n1. g3 g6 2. O-O O-O *', false);
  assert.equal(fischer.chess960, true);
  assert.deepEqual(fischer.moves.map((move) => move.uci), ['g2g3', 'g7g6', 'f1g1', 'f8g8']);
  assert.equal(fischer.moves[3].fen, 'bqnbrrkn/pppppp1p/6p1/8/8/6P1/PPPPPP1P/BQNBRRKN w - - 2 3');

  assert.match(rules.game_of_pgn('1. e4 e5 2. Ke3 *', false).error, /move 3 \(Ke3\) is not legal/);
  assert.match(rules.game_of_pgn('[FEN "8/8/8/8 w - - 0 1"]\n\n*', false).error, /starting position/);
});

test('a bad FEN says what is wrong; a finished game says how it ended', () => {
  for (const [fen, problem] of [
    ['rnbqkbnr/pppppppp/8/8 w KQkq - 0 1', /eight ranks/],
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1', /side to move/],
    ['4k3/8/8/8/8/8/8/4K2P w - - 0 1', /first or last rank/],
    ['8/8/8/8/8/8/8/4K3 w - - 0 1', /one king/],
  ])
    assert.match(rules.position_of(fen, false).error, problem, fen);
  for (const [fen, end] of [
    ['rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3', 'checkmate'],
    ['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', 'stalemate'],
    ['8/8/4k3/8/8/3K4/8/8 w - - 0 1', 'insufficient material'],
    [rules.start_fen, null],
  ])
    assert.equal(rules.game_end(pos(fen)), end, fen);
});
