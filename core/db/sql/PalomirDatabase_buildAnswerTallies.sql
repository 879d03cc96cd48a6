-- Tallies of the answer history kept by triggers, so the statistics read
-- a row per quarter hour or per answered question instead of every answer:
-- answers and correct ones per UTC quarter hour ("YYYY-MM-DDTHH:MM", the
-- minute floored to 0, 15, 30 or 45), and answers per question id.
-- Rebuilt whole from the history whenever a trigger is missing (a new file,
-- or a history table made anew), in the opener's transaction.
DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_insert;

DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_delete;

DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_update;

DROP TABLE IF EXISTS AnswerQuarterEntity;

DROP TABLE IF EXISTS AnsweredQuestionEntity;

CREATE TABLE AnswerQuarterEntity (
  quarter TEXT NOT NULL PRIMARY KEY,
  answered INTEGER NOT NULL,
  correct INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TABLE AnsweredQuestionEntity (
  questionId TEXT NOT NULL PRIMARY KEY,
  answers INTEGER NOT NULL
) WITHOUT ROWID;

INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
SELECT substr(answeredAt, 1, 14) || CASE WHEN substr(answeredAt, 15, 2) < '15' THEN '00' WHEN substr(answeredAt, 15, 2) < '30' THEN '15' WHEN substr(answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, COUNT(*), SUM(wasCorrect)
FROM AnswerHistoryEntity GROUP BY 1;

INSERT INTO AnsweredQuestionEntity(questionId, answers)
SELECT questionId, COUNT(*) FROM AnswerHistoryEntity GROUP BY questionId;

CREATE TRIGGER AnswerHistoryEntity_tally_insert AFTER INSERT ON AnswerHistoryEntity BEGIN
  INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, 1, NEW.wasCorrect)
    ON CONFLICT(quarter) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
  INSERT INTO AnsweredQuestionEntity(questionId, answers) VALUES (NEW.questionId, 1)
    ON CONFLICT(questionId) DO UPDATE SET answers = answers + 1;
END;

CREATE TRIGGER AnswerHistoryEntity_tally_delete AFTER DELETE ON AnswerHistoryEntity BEGIN
  UPDATE AnswerQuarterEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END;
  DELETE FROM AnswerQuarterEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END AND answered <= 0;
  UPDATE AnsweredQuestionEntity SET answers = answers - 1 WHERE questionId = OLD.questionId;
  DELETE FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId AND answers <= 0;
END;

CREATE TRIGGER AnswerHistoryEntity_tally_update AFTER UPDATE OF questionId, wasCorrect, answeredAt ON AnswerHistoryEntity BEGIN
  UPDATE AnswerQuarterEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END;
  DELETE FROM AnswerQuarterEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END AND answered <= 0;
  UPDATE AnsweredQuestionEntity SET answers = answers - 1 WHERE questionId = OLD.questionId;
  DELETE FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId AND answers <= 0;
  INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, 1, NEW.wasCorrect)
    ON CONFLICT(quarter) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
  INSERT INTO AnsweredQuestionEntity(questionId, answers) VALUES (NEW.questionId, 1)
    ON CONFLICT(questionId) DO UPDATE SET answers = answers + 1;
END;
