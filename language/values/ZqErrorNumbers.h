// The language's error numbers in one table, and the status codes of the value routines.
#pragma once

#include <cstdint>

// Each row: the number, its name, and the entry of the error texts (string list 90) that holds
// its own text; 0 where the number has none and reads as the generic text followed by the number.
// Numbers are 16-bit; negative ones are looked up by their absolute value below 9001, and by the
// key ":xliff:Error" and the signed number from 9001 on.
#define ZQ_ENUMERATE_LANGUAGE_ERRORS(E)                                                                   \
    /* what the interpreter and the commands raise */                                                     \
    E(1, kErrSyntax, 0)                         /* text that does not read as it should */                \
    E(7, kErrNumberExpected, 0)                 /* an index or operand is not a number */                 \
    E(8, kErrTextExpected, 0)                   /* a character index on a value that is no text */        \
    E(11, kErrOperatorOnBooleans, 0)            /* an operator booleans do not take */                    \
    E(12, kErrOperatorOnNumbers, 0)             /* an operator numbers do not take */                     \
    E(13, kErrOperatorOnTexts, 0)               /* an operator texts do not take */                       \
    E(14, kErrOperatorOnDates, 0)               /* an operator dates do not take */                       \
    E(15, kErrOperatorNotHandled, 0)            /* operands of kinds no operator takes */                 \
    E(17, kErrBooleanRequired, 21)              /* a required boolean is false or missing */              \
    E(18, kErrFieldRefused, 0)                  /* a field refused the value */                           \
    E(21, kErrPluginCommandMissing, 0)          /* no plug-in provides the command */                     \
    E(24, kErrSeparatorExpected, 0)             /* ";" or ")" expected between arguments */               \
    E(32, kErrDateExpected, 0)                  /* a value that is no date */                             \
    E(33, kErrCommandNotImplemented, 2)         /* a command with no implementation */                    \
    E(37, kErrUnexpectedToken, 5)               /* a token out of place in an expression */               \
    E(40, kErrPluginNoResult, 0)                /* a plug-in command with no result used as a value */    \
    E(45, kErrVariableExpected, 11)             /* a value where a variable is needed */                  \
    E(48, kErrUnreadable, 13)                   /* an unknown token, or data read past its end */         \
    E(49, kErrAssignmentInExpression, 12)       /* an assignment evaluated as an expression */            \
    E(50, kErrOperatorExpected, 0)              /* an operator where an operand is expected */            \
    E(52, kErrArrayExpected, 0)                 /* an index on a value that is no array */                \
    E(53, kErrIndexOutOfRange, 0)               /* an index or position out of its range */               \
    E(54, kErrWrongKind, 52)                    /* a value of a kind the target cannot take */            \
    E(55, kErrBooleanExpected, 0)               /* a value or condition that is no boolean */             \
    E(56, kErrPointerTargetExpected, 0)         /* "->" after something no pointer can reach */           \
    E(58, kErrTooManyArguments, 0)              /* more arguments than the prototype has */               \
    E(59, kErrArgumentsMismatch, 0)             /* arguments that match no prototype entry */             \
    E(60, kErrParameterNotPassed, 0)            /* a parameter reference past those passed */             \
    E(64, kErrPictureExpected, 0)               /* a value that is no picture */                          \
    E(70, kErrOperatorOnPictures, 0)            /* an operator pictures do not take */                    \
    E(72, kErrPointerArrayExpected, 0)          /* an array that is no pointer array */                   \
    E(73, kErrNumberArrayExpected, 0)           /* an array that is no number array */                    \
    E(74, kErrArraySizesDiffer, 0)              /* arrays handled together differ in size */              \
    E(76, kErrOneLevelArrayExpected, 0)         /* a two-dimensional array or no array */                 \
    E(77, kErrBadPointerText, 0)                /* a text that names no variable, table or field */       \
    E(78, kErrBadSortCriterion, 0)              /* a sort criterion other than the allowed ones */        \
    E(84, kErrNullArgument, 0)                  /* a null value given where none is allowed */            \
    E(85, kErrPointerUnresolved, 0)             /* a pointer that reaches no variable */                  \
    E(314, kErrNotIterable, 0)                  /* For each over something it cannot walk */              \
    E(317, kErrUnknownMemberFunction, 0)        /* a member function the value does not have */           \
    E(321, kErrEndForEachMissing, 0)            /* For each without its End for each */                   \
    E(322, kErrEndForMissing, 0)                /* For without its End for */                             \
    E(323, kErrBlockNotClosed, 0)               /* a block whose closing keyword is missing */            \
    E(324, kErrClosingWithoutBlock, 0)          /* a closing keyword met without its block */             \
    E(2001, kErrEditRequested, 0)               /* the method stops so it can be edited */                \
    /* legacy system numbers */                                                                           \
    E(-1, kErrGeneric, 0)                       /* a failure with no number of its own */                 \
    E(-50, kErrBadParameter, 0)                 /* a data source failed without saying why */             \
    E(-108, kErrMemory, 23)                     /* memory is short */                                     \
    E(-1000, kErrAborted, 19)                   /* the process is being aborted */                        \
    /* 9001 and more: texts by key */                                                                     \
    E(-9750, kErrSQLNotAvailable, 0)            /* the SQL engine is not part of the program */           \
    E(-9996, kErrStackFull, 0)                  /* too little stack left to run a method */               \
    E(-10508, kErrMethodNotFound, 0)            /* no project method of that name */                      \
    E(-10518, kErrAssertionFailed, 0)           /* an assertion that does not hold */                     \
    E(-10512, kErrCharsetUnknown, 0)            /* a character set the converters do not know */          \
    E(-10532, kErrOnErrorMethodFailed, 0)       /* the on-error method itself failed */                   \
    E(-10530, kErrNotThreadSafe, 0)             /* a command a preemptive process may not call */         \
    E(-10701, kErrObjectNotSet, 0)              /* a member of an object that is not set */               \
    E(-10706, kErrObjectByPosition, 0)          /* an object accessed by position */                      \
    E(-10707, kErrUnusableObjectKey, 0)         /* a key or value an object cannot take */                \
    E(-10708, kErrCollectionNotSet, 0)          /* an element of a collection that is not set */          \
    E(-10709, kErrCollectionKeyAssigned, 0)     /* a text key of a collection is assigned */              \
    E(-10711, kErrCollectionLengthAssigned, 0)  /* "length" of a collection is assigned */                \
    E(-10712, kErrBadCollectionIndex, 0)        /* a negative or unusable index */                        \
    E(-10713, kErrCollectionIndexPastEnd, 0)    /* an index at or past the end */                         \
    E(-10716, kErrNotObjectOrCollection, 0)     /* members of a value that has none */                    \
    E(-10717, kErrMemberOfNonObject, 0)         /* "." or "[" after an expression of another kind */      \
    E(-10718, kErrNullNotAccepted, 0)           /* Null given to a variable that cannot hold it */        \
    E(-10722, kErrNotShared, 0)                 /* Use of a value that is not shared */                   \
    E(-10723, kErrEndUseWithoutUse, 0)          /* End use without its Use */                             \
    E(-10726, kErrMemberCallOnIndex, 0)         /* "(" after an indexed member */                         \
    E(-10729, kErrCollectionNotSetForCall, 0)   /* a member function of a collection not set */

enum ZqErrorNumber : int16_t {
#define ZQ_ERROR_NAME(number, name, text) name = (number),
    ZQ_ENUMERATE_LANGUAGE_ERRORS(ZQ_ERROR_NAME)
#undef ZQ_ERROR_NAME
};

// The status codes the value, array and buffer routines return; the interpreter turns them into
// language errors in one place.
enum ZqStatus : int16_t {
    kStatusOK = 0,
    kStatusPastEnd = -1,        // read past the end of a buffer
    kStatusNotConvertible = -2, // no conversion between these kinds, or not an array
    kStatusMemory = -3,         // memory exhausted
    kStatusBadCount = -5,       // a bad count or length
    kStatusNotAssignable = -6,  // the value cannot be assigned
    kStatusOutOfRange = -7,     // an index or position out of range
    kStatusEmptyChar = -8,      // an empty character
};
