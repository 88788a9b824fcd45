// The analysis page: a board, the engine analysing what it shows, lines, evaluation, and the review of a game.
import { Chess, validateFen } from '../vendor/chess.js/chess.js';
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from '../vendor/cm-chessboard/src/Chessboard.js';
import { Arrows, ARROW_TYPE } from '../vendor/cm-chessboard/src/extensions/arrows/Arrows.js';
import { engine_worker, parse_info } from './engine.js';
import { final_score, for_white, judge_move, score_text, winning_chance } from './review.js';

window.velkoro_started = true;
const $ = (id) => document.getElementById(id);
const start_fen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// Figures for measurements and tests: when the first line of analysis came, the latest depth and speed.
const stats = (window.velkoro_stats = { first_info_ms: null, depth: 0, nps: 0 });

// ---- Errors: shown to the person, never a blank page --------------------------------------------------------

function show_error(text) {
  $('error').textContent = text;
  $('error').hidden = false;
}
function clear_error() {
  $('error').hidden = true;
  $('error').textContent = '';
}
window.addEventListener('error', (event) => show_error(`Error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => show_error(`Error: ${event.reason}`));

// ---- The game line: the root position and the moves after it; one of its positions is on the board ----------

// line[0] is the root; line[i] the position after the i-th move, with that move.
let line = [{ fen: start_fen }];
let index = 0;
let review_results = [];  // per position: { score (White's view), best (UCI) }, once reviewed
let judgements = [];      // per move: { kind, better (SAN) } or null

const current_fen = () => line[index].fen;
const white_to_move = (fen) => fen.split(' ')[1] == 'w';

function chess960() {
  return $('chess960').checked;
}

// A move as the engine writes it: castling as the king taking its rook in Chess960.
function uci_of(move) {
  if (chess960() && (move.flags.includes('k') || move.flags.includes('q'))) {
    const rook_file = move.flags.includes('k') ? 'h' : 'a';
    return move.from + rook_file + move.from[1];
  }
  return move.from + move.to + (move.promotion || '');
}

// Plays a UCI move on `game` (king-takes-rook castling included); the chess.js move, or null.
function play_uci(game, uci) {
  const attempt = (move) => {
    try {
      return game.move(move);
    } catch {
      return null;
    }
  };
  const move = attempt({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
  if (move) return move;
  const piece = game.get(uci.slice(0, 2));
  const target = game.get(uci.slice(2, 4));
  if (piece && piece.type == 'k' && target && target.type == 'r' && target.color == piece.color)
    return attempt(uci[2] > uci[0] ? 'O-O' : 'O-O-O');
  return null;
}

function set_line(new_line, new_index) {
  line = new_line;
  index = new_index;
  review_results = [];
  judgements = [];
  show_position();
}

function go_to(new_index) {
  index = Math.max(0, Math.min(line.length - 1, new_index));
  show_position();
}

function show_position() {
  board.removeArrows();
  board.setPosition(current_fen(), true);
  $('fen').value = current_fen();
  draw_moves();
  draw_graph();
  analyse();
}

// ---- The board -------------------------------------------------------------------------------------------------

const board = new Chessboard($('board'), {
  position: start_fen,
  assetsUrl: 'vendor/cm-chessboard/assets/',
  style: { pieces: { file: 'pieces/standard.svg' }, animationDuration: 150 },
  extensions: [{ class: Arrows }],
});

board.enableMoveInput((event) => {
  if (reviewing) return false;  // the review searches the line as it was
  const game = new Chess(current_fen());
  if (event.type == INPUT_EVENT_TYPE.moveInputStarted) return game.moves({ square: event.squareFrom }).length > 0;
  if (event.type != INPUT_EVENT_TYPE.validateMoveInput) return true;
  let move;
  try {
    move = game.move({ from: event.squareFrom, to: event.squareTo, promotion: 'q' });
  } catch {
    return false;
  }
  // A move from a position inside the game replaces what followed it.
  const kept = line.slice(0, index + 1);
  kept.push({ fen: move.after, san: move.san, uci: uci_of(move) });
  review_results = review_results.slice(0, index + 1);
  judgements = judgements.slice(0, index + 1);
  line = kept;
  index = kept.length - 1;
  // Castling, en passant and promotion change more than the dragged piece.
  setTimeout(show_position, 0);
  return true;
});

// ---- The engine and its requests -------------------------------------------------------------------------------

let engine_ready = false;
let active = null;  // the request whose search runs
let next = null;    // the request that starts once the engine is free
let wanted_options = new Map();  // setoption values not yet sent
let sent_options = new Map();

function option(name, value) {
  if (sent_options.get(name) !== value) wanted_options.set(name, value);
}

function submit(request) {
  next = request;
  if (active) stop_active();
  else launch();
}

function stop_active() {
  if (active && !active.stopping) {
    active.stopping = true;
    engine.send('stop');
  }
}

function launch() {
  if (!engine_ready || active || !next) return;
  active = next;
  next = null;
  for (const [name, value] of wanted_options) {
    engine.send(`setoption name ${name} value ${value}`);
    sent_options.set(name, value);
  }
  wanted_options.clear();
  engine.send(active.position);
  engine.send(active.go);
  active.started();
}

function engine_line(text) {
  if (text.startsWith('id name ')) $('engine-name').textContent = text.slice(8);
  else if (text == 'uciok') {
    engine_ready = true;
    launch();
  } else if (text.startsWith('info') && active && !active.stopping) {
    const info = parse_info(text);
    if (info && info.string) {
      if (/refused|illegal|invalid|failed/i.test(info.string)) show_error(`Engine: ${info.string}`);
    } else if (info) active.info(info);
  } else if (text.startsWith('bestmove') && active) {
    const done = active;
    active = null;
    done.done(text.split(' ')[1], done.stopping);
    launch();
  }
}

const engine = new engine_worker('engine/velkoro.js', engine_line, (text) => {
  show_error(`${text}. Analysis is not available.`);
  $('engine-name').textContent = 'no engine';
});
engine.send('uci');
setTimeout(() => {
  if (!engine_ready) show_error('The engine did not answer within 30 seconds: was velkoro.wasm served with the page?');
}, 30000);

// The "position" command of line[upto]: the root and the moves since, so that the engine sees repetitions.
function position_command(upto) {
  const moves = line.slice(1, upto + 1).map((entry) => entry.uci);
  return `position fen ${line[0].fen}` + (moves.length ? ` moves ${moves.join(' ')}` : '');
}

// ---- Continuous analysis ---------------------------------------------------------------------------------------

let analysing = true;  // the stop/go control
let reviewing = false;
let shown_lines = [];

function analyse() {
  if (reviewing) return;
  $('go-stop').textContent = analysing ? 'Stop' : 'Go';
  if (!analysing) return stop_active();
  const fen = current_fen();
  const game = new Chess(fen);
  shown_lines = [];
  draw_lines(fen);
  if (game.isGameOver()) {
    stop_active();
    const score = final_score(game.isCheckmate(), game.turn() == 'w');
    draw_evaluation(score, game.isCheckmate() ? 'mate' : 'draw');
    $('depth').textContent = game.isCheckmate() ? 'checkmate' : 'draw';
    return;
  }
  option('MultiPV', $('multipv').value);
  submit({
    position: position_command(index),
    go: 'go infinite',
    started() {},
    info(info) {
      if (info.pv === undefined || info.bound) return;
      if (stats.first_info_ms === null) stats.first_info_ms = performance.now();
      shown_lines[info.multipv - 1] = info;
      if (info.multipv == 1) {
        stats.depth = info.depth;
        stats.nps = info.nps;
        $('depth').textContent = `depth ${info.depth}`;
        $('nps').textContent = `${Math.round(info.nps / 1000)} knps`;
        $('nodes').textContent = `${info.nodes} nodes`;
        draw_evaluation(for_white(info, white_to_move(fen)));
        board.removeArrows();
        if (info.pv.length) board.addArrow(ARROW_TYPE.info, info.pv[0].slice(0, 2), info.pv[0].slice(2, 4));
      }
      draw_lines(fen);
    },
    done() {},
  });
}

// The lines in SAN, numbered from the position's move number.
function san_line(fen, pv) {
  const game = new Chess(fen);
  let number = Number(fen.split(' ')[5]) || 1;
  let text = game.turn() == 'b' ? `${number}… ` : '';
  for (const uci of pv) {
    const white = game.turn() == 'w';
    const move = play_uci(game, uci);
    if (!move) break;
    text += white ? `${number}. ${move.san} ` : `${move.san} `;
    if (!white) ++number;
  }
  return text.trim();
}

function draw_lines(fen) {
  const list = $('lines');
  list.replaceChildren();
  for (const info of shown_lines) {
    if (!info) continue;
    const item = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = score_text(for_white(info, white_to_move(fen)));
    item.append(score, ' ', san_line(fen, info.pv));
    list.append(item);
  }
}

function draw_evaluation(score, text) {
  $('eval-white').style.height = `${winning_chance(score)}%`;
  $('eval-text').textContent = text || score_text(score);
}

// ---- Controls --------------------------------------------------------------------------------------------------

$('go-stop').addEventListener('click', () => {
  analysing = !analysing;
  analyse();
});
$('multipv').addEventListener('change', analyse);
$('hash').addEventListener('change', () => {
  option('Hash', $('hash').value);
  analyse();
});
$('use-network').addEventListener('change', () => {
  option('Use Network', String($('use-network').checked));
  analyse();
});
$('chess960').addEventListener('change', () => {
  option('UCI_Chess960', String(chess960()));
  analyse();
});
$('flip').addEventListener('click', () =>
  board.setOrientation(board.getOrientation() == COLOR.white ? COLOR.black : COLOR.white));
$('undo').addEventListener('click', () => go_to(index - 1));
$('start-position').addEventListener('click', () => {
  clear_error();
  set_line([{ fen: start_fen }], 0);
});

$('set-fen').addEventListener('click', () => {
  const fen = $('fen').value.trim().replace(/\s+/g, ' ');
  const check = validateFen(fen);
  if (!check.ok) return show_error(`Bad FEN: ${check.error}`);
  clear_error();
  set_line([{ fen: new Chess(fen).fen() }], 0);
});
$('fen').addEventListener('keydown', (event) => {
  if (event.key == 'Enter') $('set-fen').click();
});

function load_pgn() {
  const game = new Chess();
  try {
    game.loadPgn($('pgn').value);
  } catch (error) {
    show_error(`Bad PGN: ${error.message}`);
    return false;
  }
  const moves = game.history({ verbose: true });
  const root = moves.length ? moves[0].before : game.fen();
  clear_error();
  set_line([{ fen: root }, ...moves.map((move) => ({ fen: move.after, san: move.san, uci: uci_of(move) }))], 0);
  return true;
}
$('load-pgn').addEventListener('click', load_pgn);
$('review').addEventListener('click', () => {
  if ($('pgn').value.trim() && !load_pgn()) return;
  review();
});

// ---- Game review: each position searched briefly, the moves that lose a lot marked -----------------------------

function search_once(upto, milliseconds) {
  return new Promise((resolve) => {
    let last = null;
    submit({
      position: position_command(upto),
      go: `go movetime ${milliseconds}`,
      started() {},
      info(info) {
        if (info.pv !== undefined && !info.bound && info.multipv == 1) last = info;
      },
      done(best, stopped) {
        resolve(stopped ? null : { last, best });
      },
    });
  });
}

async function review() {
  if (reviewing || !engine_ready) return;
  reviewing = true;
  $('review').disabled = true;
  board.removeArrows();
  shown_lines = [];
  draw_lines(current_fen());
  option('MultiPV', '1');
  const milliseconds = Math.round(Number($('review-time').value) * 1000);
  review_results = [];
  judgements = [];
  for (let i = 0; i < line.length; ++i) {
    $('review-status').textContent = `reviewing position ${i + 1} of ${line.length}`;
    const game = new Chess(line[i].fen);
    const white = game.turn() == 'w';
    if (game.isGameOver()) {
      review_results[i] = { score: final_score(game.isCheckmate(), white), best: null };
    } else {
      const result = await search_once(i, milliseconds);
      if (!result) break;  // a new search took over
      const score = result.last ? for_white(result.last, white) : { cp: 0 };
      review_results[i] = { score, best: result.best };
    }
    if (i > 0) judgements[i] = judge(i);
    draw_graph();
    draw_moves();
  }
  $('review-status').textContent = review_summary();
  reviewing = false;
  $('review').disabled = false;
  analyse();
}

// The judgement of the move into line[i], with the better move the engine found before it.
function judge(i) {
  const before = review_results[i - 1];
  const after = review_results[i];
  const kind = judge_move(before.score, after.score, white_to_move(line[i - 1].fen));
  if (!kind || !before.best || before.best == line[i].uci) return null;
  const better = play_uci(new Chess(line[i - 1].fen), before.best);
  return { kind, better: better ? better.san : before.best };
}

function review_summary() {
  const count = (kind, white) =>
    judgements.filter((entry, i) => entry && entry.kind == kind && white_to_move(line[i - 1].fen) == white).length;
  const counted = (kind, plural, white) => {
    const n = count(kind, white);
    return `${n} ${n == 1 ? kind : plural}`;
  };
  const side = (white) =>
    [['inaccuracy', 'inaccuracies'], ['mistake', 'mistakes'], ['blunder', 'blunders']]
      .map(([kind, plural]) => counted(kind, plural, white)).join(', ');
  return `White: ${side(true)}. Black: ${side(false)}.`;
}

function draw_moves() {
  const list = $('moves');
  list.replaceChildren();
  for (let i = 1; i < line.length; ++i) {
    const item = document.createElement('li');
    const fen = line[i - 1].fen;
    const number = fen.split(' ')[5];
    item.textContent = white_to_move(fen) ? `${number}. ${line[i].san}` : line[i].san;
    item.dataset.index = i;
    if (i == index) item.classList.add('current');
    const judged = judgements[i];
    if (judged) {
      item.classList.add(judged.kind);
      item.title = `${judged.kind}: ${judged.better} was better`;
      const better = document.createElement('span');
      better.className = 'better';
      better.textContent = ` (${judged.kind}, ${judged.better} better)`;
      item.append(better);
    }
    item.addEventListener('click', () => go_to(i));
    list.append(item);
  }
}

function draw_graph() {
  const graph = $('graph');
  graph.replaceChildren();
  graph.style.display = review_results.length ? '' : 'none';
  if (!review_results.length) return;
  const svg = (name, attributes) => {
    const element = document.createElementNS('http://www.w3.org/2000/svg', name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    return element;
  };
  const x = (i) => (line.length > 1 ? (i / (line.length - 1)) * 590 + 5 : 300);
  const y = (i) => 115 - winning_chance(review_results[i].score) * 1.1;
  graph.append(svg('line', { x1: 0, x2: 600, y1: 60, y2: 60, stroke: '#aaa', 'stroke-dasharray': '4 3' }));
  const points = review_results.map((entry, i) => `${x(i)},${y(i)}`).join(' ');
  graph.append(svg('polyline', { points, fill: 'none', stroke: '#333', 'stroke-width': 1.5 }));
  const colours = { inaccuracy: '#daa520', mistake: '#e67e00', blunder: '#c00' };
  review_results.forEach((entry, i) => {
    const judged = judgements[i];
    const point = svg('circle', {
      cx: x(i), cy: y(i), r: judged ? 5 : 3.5, fill: judged ? colours[judged.kind] : '#666',
      class: 'point' + (i == index ? ' current' : ''), 'data-index': i,
    });
    const title = svg('title', {});
    title.textContent = `${i ? line[i].san : 'start'}: ${score_text(entry.score)}`;
    point.append(title);
    point.addEventListener('click', () => go_to(i));
    graph.append(point);
  });
}

show_position();
